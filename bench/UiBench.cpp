#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/render/Font.h"
#include "engine/render/Painter2D.h"
#include "engine/render/ShapeCanvas.h"
#include "engine/scene/World.h"
#include "engine/ui/UI.h"

using namespace engine;

namespace {

class NullPainter final : public Painter2D {
public:
    int ops = 0;
    Vector2 screenSize() const override { return {1280, 720}; }
    void FillRect(const Rect&, Color) override { ++ops; }
    void DrawTexture(const Rect&, const Texture&, Color, const Rect&) override { ++ops; }
    void DrawText(const Rect&, std::string_view, float, bool, Color, TextAnchor, bool, Font*) override { ++ops; }
    Vector2 MeasureText(std::string_view, float size, bool, Font*) override { return {size, size}; }
    void PushClip(const Rect&) override {}
    void PopClip() override {}
};

// Lays texts out and looks their glyphs up as the window's painter does, without OpenGL.
class GlyphPainter final : public Painter2D {
public:
    std::vector<TextQuad> quads;
    std::shared_ptr<Font> defaultFont = Font::Default();
    Vector2 screenSize() const override { return {1280, 720}; }
    void FillRect(const Rect&, Color) override {}
    void DrawTexture(const Rect&, const Texture&, Color, const Rect&) override {}
    void DrawText(const Rect& r, std::string_view s, float size, bool bold, Color, TextAnchor anchor, bool wrap,
                  Font* font) override {
        if (!font) font = defaultFont.get();
        if (font) PlaceText(*font, r, s, size, bold, anchor, wrap, quads);
    }
    Vector2 MeasureText(std::string_view s, float size, bool bold, Font* font) override {
        if (!font) font = defaultFont.get();
        return font ? font->Measure(s, size, bold) : Vector2{};
    }
    void PushClip(const Rect&) override {}
    void PopClip() override {}
};

// A match HUD's worth of controls: 100 buttons with labels in nested panels, 100 labels, and a
// scroll list of 50 rows, on a canvas scaled to a 1200-unit width.
void BuildHud(World& world) {
    Canvas* canvas = ui::MakeCanvas(world, "Canvas", 0, 1200);
    for (int p = 0; p < 10; ++p) {
        RectTransform* panel = ui::MakeObject(canvas->transform(), "panel", Rect{p * 110.0f, 0, 100, 600});
        for (int i = 0; i < 10; ++i) ui::MakeButton(panel->transform(), "b", Rect{0, i * 60.0f, 100, 50}, "Fire");
        for (int i = 0; i < 10; ++i)
            ui::MakeText(panel->transform(), "t", Rect{0, i * 60.0f + 50, 100, 10}, "120 / 30", 10);
    }
    ScrollRect* list = ui::MakeScrollView(canvas->transform(), "list", Rect{800, 100, 300, 400}, 50 * 40);
    for (int i = 0; i < 50; ++i)
        ui::MakeButton(list->content->transform(), "row", ui::Layout::Anchored({0.5f, 1}, {0, -40.0f * i}, {280, 36}),
                       "Server " + std::to_string(i));
}

void BM_PaintHud(benchmark::State& state) {
    World world;
    BuildHud(world);
    world.Step(1.0f / 60);
    NullPainter painter;
    UIPainter& ui = world.Service<UIPainter>();
    for (auto _ : state) {
        ui.Paint(painter);
        benchmark::DoNotOptimize(painter.ops);
    }
}
BENCHMARK(BM_PaintHud)->Unit(benchmark::kMicrosecond);

// The same HUD with its texts laid out and their glyphs found in the atlas, every frame; with the
// argument 1 every other label is in the CJK font, as after switching to Chinese.
void BM_PaintHudGlyphs(benchmark::State& state) {
    World world;
    BuildHud(world);
    if (state.range(0) == 1) {
        bool other = false;
        for (Text* t : world.FindObjectsOfType<Text>()) {
            if (other) t->font = Font::Cjk();
            other = !other;
        }
    }
    world.Step(1.0f / 60);
    GlyphPainter painter;
    if (!painter.defaultFont) {
        state.SkipWithError("no font");
        return;
    }
    UIPainter& ui = world.Service<UIPainter>();
    for (auto _ : state) {
        painter.quads.clear();
        ui.Paint(painter);
        benchmark::DoNotOptimize(painter.quads.data());
    }
    state.counters["glyphs"] = static_cast<double>(painter.quads.size());
}
BENCHMARK(BM_PaintHudGlyphs)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Two fingers held (joystick and look) as on a phone, every frame.
void BM_EventFrameTwoFingers(benchmark::State& state) {
    World world;
    BuildHud(world);
    ScriptedInput input;
    input.BeginTouch(0, {100, 100});
    input.BeginTouch(1, {1100, 300});
    float x = 0;
    for (auto _ : state) {
        x = x > 50 ? 0 : x + 1;
        input.MoveTouch(0, {100 + x, 100});
        world.input().BeginFrame(input.NextFrame(), 1.0f / 60);
        world.Service<EventSystem>().BeforeLateUpdate();
    }
}
BENCHMARK(BM_EventFrameTwoFingers)->Unit(benchmark::kMicrosecond);

void BM_RaycastAll(benchmark::State& state) {
    World world;
    BuildHud(world);
    EventSystem& es = world.Service<EventSystem>();
    for (auto _ : state) benchmark::DoNotOptimize(es.RaycastAll({400, 300}).size());
}
BENCHMARK(BM_RaycastAll)->Unit(benchmark::kMicrosecond);

// One of the phone controls' pictures drawn in code at start: a button pad (a disc and its rim) at
// 192 pixels and an icon of five shapes, one of them cut out, at 96.
void BM_ShapeCanvasPad(benchmark::State& state) {
    for (auto _ : state) {
        ShapeCanvas c(192);
        c.Fill(ShapeCanvas::Disc({0.5f, 0.5f}, 0.48f), {0.05f, 0.06f, 0.08f, 0.5f});
        c.Fill(ShapeCanvas::Ring({0.5f, 0.5f}, 0.46f, 0.035f), {1, 1, 1, 0.75f});
        benchmark::DoNotOptimize(c.Done()->rgba.data());
    }
}
BENCHMARK(BM_ShapeCanvasPad)->Unit(benchmark::kMicrosecond);

void BM_ShapeCanvasIcon(benchmark::State& state) {
    for (auto _ : state) {
        ShapeCanvas c(96);
        c.Fill(ShapeCanvas::Box({0.37f, 0.14f}, {0.63f, 0.6f}, 0.02f), {1, 1, 1, 1});
        c.Fill(ShapeCanvas::Polygon({{0.37f, 0.6f}, {0.63f, 0.6f}, {0.58f, 0.76f}, {0.5f, 0.88f}, {0.42f, 0.76f}}),
               {1, 1, 1, 1});
        c.Fill(ShapeCanvas::Arc({0.5f, 0.5f}, 0.3f, 0.1f, 40, 320), {1, 1, 1, 1});
        c.Fill(ShapeCanvas::Line({0.1f, 0.5f}, {0.9f, 0.5f}, 0.1f), {1, 1, 1, 1});
        c.Erase(ShapeCanvas::Box({0.3f, 0.58f}, {0.7f, 0.62f}));
        benchmark::DoNotOptimize(c.Done()->rgba.data());
    }
}
BENCHMARK(BM_ShapeCanvasIcon)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
