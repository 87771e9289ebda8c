/*
 * Gives UI tests a painter that stores draw calls and a fixture that feeds a World scripted input.
 * Every draw call becomes an Op stamped with the clip and rotation in force at that moment, so a
 * test can check state that the painter interface sets separately. The fixture hands over the
 * input first and then steps the world, frame by frame.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/platform/Screen.h"
#include "engine/render/Painter2D.h"
#include "engine/render/Texture.h"
#include "engine/scene/World.h"

namespace uitest {

// Keeps what the UI drew, in order.
class RecordingPainter final : public engine::Painter2D {
public:
    // The draw methods fill this by position up to clip or font, so the order of the fields
    // matters. Turn sets the rotation afterwards.
    struct Op {
        enum Kind { Fill, Texture, Text } kind;
        engine::Rect rect;
        engine::Color color;
        std::string text;
        float fontSize = 0;
        bool bold = false;
        engine::Rect uv;
        engine::Rect clip;  // the clip in force (the screen when none)
        const engine::Font* font = nullptr;
        float rotation = 0;  // degrees counter-clockwise about rotationPivot
        engine::Vector2 rotationPivot{};
    };
    std::vector<Op> ops;
    std::vector<engine::Rect> clips;

    engine::Vector2 screenSize() const override {
        return {static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height())};
    }
    void FillRect(const engine::Rect& r, engine::Color c) override {
        ops.push_back({Op::Fill, r, c, {}, 0, false, {}, Clip()});
        Turn(ops.back());
    }
    void DrawTexture(const engine::Rect& r, const engine::Texture&, engine::Color c, const engine::Rect& uv) override {
        ops.push_back({Op::Texture, r, c, {}, 0, false, uv, Clip()});
        Turn(ops.back());
    }
    // The text is copied because a string_view may not outlive the call. The anchor and the
    // unnamed flag are not kept.
    void DrawText(const engine::Rect& r, std::string_view s, float size, bool bold, engine::Color c, engine::TextAnchor,
                  bool, engine::Font* font) override {
        ops.push_back({Op::Text, r, c, std::string(s), size, bold, {}, Clip(), font});
        Turn(ops.back());
    }
    // Every byte counts as half the font size: "hello" at 16 measures 40 × 16. Characters of
    // several UTF-8 bytes come out wider.
    engine::Vector2 MeasureText(std::string_view s, float size, bool, engine::Font*) override {
        return {static_cast<float>(s.size()) * size * 0.5f, size};
    }
    // Stores the intersection with the clip below, so the last entry is by itself the effective
    // clip.
    void PushClip(const engine::Rect& r) override { clips.push_back(clips.empty() ? r : clips.back().Intersect(r)); }
    // Needs a matching PushClip: popping an empty vector is undefined.
    void PopClip() override { clips.pop_back(); }
    // Replaces the earlier rotation and holds for every later draw until the next call.
    void SetRotation(engine::Vector2 pivot, float degrees) override {
        rotationPivot = pivot;
        rotationDegrees = degrees;
    }
    engine::Vector2 rotationPivot;
    float rotationDegrees = 0;
    void Turn(Op& op) const {
        op.rotation = rotationDegrees;
        op.rotationPivot = rotationPivot;
    }

    engine::Rect Clip() const {
        return clips.empty() ? engine::Rect{0, 0, screenSize().x, screenSize().y} : clips.back();
    }
    // Finds the first exact match. The pointer leads into ops and is void once ops grows or is
    // replaced.
    const Op* FindText(std::string_view s) const {
        for (const Op& op : ops)
            if (op.kind == Op::Text && op.text == s) return &op;
        return nullptr;
    }
};

// A world with scripted input at 1280 × 720.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override { engine::Screen::SetSize(1280, 720); }
    // The screen size is static, so a test that changed it would otherwise pass it on to the next.
    void TearDown() override { engine::Screen::SetSize(1280, 720); }

    void Step(float dt = 1.0f / 60) {
        world.input().BeginFrame(input.NextFrame(), dt);
        world.Step(dt);
    }
    // A mouse click: down for one frame, up the next.
    void Click(engine::Vector2 at) {
        input.SetMousePosition(at);
        input.SetMouseButton(0, true);
        Step();
        input.SetMouseButton(0, false);
        Step();
    }
    // The finger is down for one frame and lifted in the next, like Click for the mouse.
    void Tap(int finger, engine::Vector2 at) {
        input.BeginTouch(finger, at);
        Step();
        input.EndTouch(finger);
        Step();
    }

    engine::World world;
    engine::ScriptedInput input;
};

}  // namespace uitest
