#include "engine/math/Mathf.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/UIBuilders.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace engine;

namespace {

class CountingDevice final : public RenderDevice {
public:
    int* frames;
    explicit CountingDevice(int* counter) : frames(counter) {}
    void DrawFrame(World&, Renderer&) override { ++*frames; }
};

// A menu-like world: a camera looking at a box, another drawing a turning model into a texture
// far below, and a canvas with a panel; the renderer keeps the last picture of unchanged frames.
class FrameSkip : public testing::Test {
protected:
    World world;
    int drawn = 0;
    Renderer* renderer = nullptr;
    MeshRenderer* inView = nullptr;
    MeshRenderer* offscreen = nullptr;
    Image* panel = nullptr;

    void SetUp() override {
        Screen::SetSize(640, 360);
        renderer = &world.Service<Renderer>();
        renderer->SetDevice(std::make_unique<CountingDevice>(&drawn));
        renderer->skipUnchangedFrames = true;
        world.CreateObject("Main")->AddComponent<Camera>();
        GameObject* box = world.CreateObject("Box");
        box->transform().SetPosition({0, 0, 5});
        inView = box->AddComponent<MeshRenderer>(Mesh::Primitive(PrimitiveType::Box), Color::white());
        GameObject* stage = world.CreateObject("Stage");
        stage->transform().SetPosition({0, -500, 0});
        offscreen = stage->AddComponent<MeshRenderer>(Mesh::Primitive(PrimitiveType::Box), Color::white());
        GameObject* eye = world.CreateObject("PreviewCamera");
        eye->transform().SetPosition({0, -500, -5});
        eye->AddComponent<Camera>()->targetTexture = std::make_shared<RenderTexture>(64, 64);
        Canvas* canvas = ui::MakeCanvas(world);
        panel =
            ui::MakeImage(canvas->transform(), "Panel", ui::Layout::Fill(20, 20, 20, 20), Color(0.5f, 0.5f, 0.5f, 1));
    }
    // Frames drawn out of `n` steps of 1/60 s, each after `change`.
    int Draws(int n, const std::function<void(int)>& change = nullptr) {
        const int before = drawn;
        for (int i = 0; i < n; ++i) {
            if (change) change(i);
            world.Step(1.0f / 60);
        }
        return drawn - before;
    }
};

TEST_F(FrameSkip, AnUnchangedFrameIsKeptAndEveryChangeToTheViewIsDrawnAtOnce) {
    EXPECT_EQ(Draws(3), 2) << "the first frame is drawn, and the next one like it";
    EXPECT_EQ(Draws(60), 0) << "nothing changed: nothing drawn";
    EXPECT_FALSE(renderer->drewLastFrame());

    struct Case {
        const char* what;
        std::function<void(int)> change;
    } cases[] = {
        {"a panel changing colour (hover)", [&](int i) { panel->color = Color(0.5f, 0.5f, 0.51f + 0.01f * i, 1); }},
        {"a box in view turning",
         [&](int i) {
             inView->transform().SetEulerAngles({0, float(i + 1), 0});
         }},
        {"a box in view changing colour", [&](int i) { inView->material.color.g = 0.01f * float(i); }},
        {"the screen resized", [&](int i) { Screen::SetSize(700 + i, 360); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Draws(30, c.change), 30) << "drawn at the full rate while it moves";
        // One more frame drawn alike (a shadow map lags one frame behind), then the picture is kept.
        EXPECT_EQ(Draws(30), 1);
    }
    renderer->RequestRedraw();
    EXPECT_EQ(Draws(5), 1) << "a window uncovered draws once";
}

TEST_F(FrameSkip, APictureDrawnIntoATextureAloneIsDrawnAFewTimesASecond) {
    Draws(5);
    // The model under the preview camera turns every frame; the view is still.
    const int drawnInTwoSeconds = Draws(120, [&](int i) {
        offscreen->transform().SetEulerAngles({0, 0.1f * float(i), 0});
    });
    const int most = static_cast<int>(2.0 / renderer->offscreenInterval) + 1;
    EXPECT_GE(drawnInTwoSeconds, most - 2);
    EXPECT_LE(drawnInTwoSeconds, most);
    // Once the view changes too, every frame is drawn again.
    EXPECT_EQ(Draws(20,
                    [&](int i) {
                        offscreen->transform().SetEulerAngles({0, 0.1f * float(i), 0});
                        panel->color.a = 0.5f + 0.01f * float(i);
                    }),
              20);
}

TEST_F(FrameSkip, OffDrawsEveryFrame) {
    renderer->skipUnchangedFrames = false;
    EXPECT_EQ(Draws(20), 20);
}

}  // namespace
