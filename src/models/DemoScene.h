#pragma once

#include "engine/math/Rect.h"
#include "engine/math/Vector.h"

namespace engine {
class World;
}

namespace kestrune {

// The rendering demo: a few lit soldiers, vehicles and map pieces, a sprite, an overhead map and
// a label in English and in Chinese, seen through a slowly circling camera.
inline constexpr int demoSceneIndex = 1000;
// Registers the demo under demoSceneIndex and returns that index.
int RegisterDemoScene(engine::World& world);
void BuildDemoScene(engine::World& world);

// The labels: text colour and where they sit, measured from the top left of the picture.
inline constexpr engine::Color demoTextColor{1.0f, 0.85f, 0.2f, 1};
inline constexpr const char* demoEnglishText = "Kestrune rendering demo";
inline constexpr const char* demoChineseText = "中文显示：士兵、坦克和飞机";
inline constexpr engine::Rect demoEnglishFromTop{24, 20, 520, 46};
inline constexpr engine::Rect demoChineseFromTop{24, 72, 520, 46};

// A match-sized load: `soldiers` soldiers of both teams with rifles, `vehicles` tanks and planes,
// `boxes` map boxes on a 160 × 160 ground, an overhead map camera when `overheadMap`, and a
// camera at eye height looking over it all. A textured ground costs a texture fetch on most pixels.
void BuildStressScene(engine::World& world, int soldiers = 30, int vehicles = 4, int boxes = 300,
                      bool overheadMap = true, bool texturedGround = false);

}  // namespace kestrune
