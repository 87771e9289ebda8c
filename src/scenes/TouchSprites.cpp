/*
 * Draws the icons and pads of the touch controls from simple shapes and hands them out as sprites
 * by name. TouchSprite checks the name against the list, then makes one texture per name and keeps
 * it in a static map for later calls. That texture knows its size at once, but its pixels come
 * later, when its callback runs Draw. A new picture therefore needs a branch in Draw and an entry
 * in the list, plus a case in SizeOf if it is not icon-sized.
 */
#include "src/scenes/TouchSprites.h"

#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "engine/render/ShapeCanvas.h"

namespace kestrune {

namespace {

using engine::Color;
using engine::ShapeCanvas;
using engine::Vector2;
using S = ShapeCanvas;

// Shapes are placed in fractions of the sprite, 0 to 1, with y growing upward, so the same numbers
// work at any pixel size.
constexpr Vector2 centre{0.5f, 0.5f};
constexpr Color white{1, 1, 1, 1};
// Icons are shown at 40 to 90 pixels, pads up to about 230: a little more than that keeps the
// edges smooth without mipmaps.
constexpr int iconSize = 96;
constexpr int padSize = 192;
constexpr int baseSize = 256;

// A button's pad: a dark, see-through disc with a light rim, so that a white icon reads on it over
// bright sky and dark walls alike.
void Pad(ShapeCanvas& c, Color fill) {
    // The disc ends 0.02 short of the border, about 4 pixels at a size of 192. The rim is filled
    // second so that it lies on top.
    c.Fill(S::Disc(centre, 0.48f), fill);
    c.Fill(S::Ring(centre, 0.46f, 0.035f), {1, 1, 1, 0.75f});
}

// An arrowhead at `tip` pointing along the unit direction `d`.
S::Distance Head(Vector2 tip, Vector2 d, float length, float halfWidth) {
    // `back` is the middle of the base and `side` is `d` turned a quarter left. A tip at (0.7,
    // 0.5) pointing right, with length 0.24 and half width 0.19, has base corners at (0.46, 0.69)
    // and (0.46, 0.31). If `d` were not of length 1, the head would be scaled by it.
    const Vector2 back{tip.x - d.x * length, tip.y - d.y * length};
    const Vector2 side{-d.y * halfWidth, d.x * halfWidth};
    return S::Polygon({tip, {back.x + side.x, back.y + side.y}, {back.x - side.x, back.y - side.y}});
}

// A soldier leaning toward `side` (−1 left, 1 right), under an arrow curving that way.
void Lean(ShapeCanvas& c, float side) {
    constexpr float rad = 3.14159265f / 180;
    // `side` only changes the sign of the offsets from the middle, so the two figures mirror each
    // other. For 1 the body runs from (0.46, 0.08) to (0.56, 0.5), with the head at (0.62, 0.64).
    c.Fill(S::Line({0.5f - side * 0.04f, 0.08f}, {0.5f + side * 0.06f, 0.5f}, 0.15f), white);
    c.Fill(S::Disc({0.5f + side * 0.12f, 0.64f}, 0.1f), white);
    const Vector2 pivot{0.5f, 0.15f};
    constexpr float radius = 0.72f;
    // Arc takes its angles in degrees, counter-clockwise from the right, the smaller first. The
    // ranges mirror each other about 90, so the arrow's end is `to` (130) on the left but `from`
    // (50) on the right.
    const float from = side < 0 ? 95 : 50, to = side < 0 ? 130 : 85;
    c.Fill(S::Arc(pivot, radius, 0.07f, from, to), white);
    const float a = (side < 0 ? to : from) * rad;
    const Vector2 end{pivot.x + radius * std::cos(a), pivot.y + radius * std::sin(a)};
    // The tangent at that end, leading away from the arc: counter-clockwise for left, clockwise
    // for right.
    const Vector2 d = side < 0 ? Vector2{-std::sin(a), std::cos(a)} : Vector2{std::sin(a), -std::cos(a)};
    // The tip goes 0.13 past the arc's end and the head is 0.22 long, so its base lies 0.09 back
    // and overlaps the stroke.
    c.Fill(Head({end.x + d.x * 0.13f, end.y + d.y * 0.13f}, d, 0.22f, 0.14f), white);
}

// Draw sizes its canvas with this and TouchSprite its texture, so the pixels fit the size
// announced earlier. A name not mentioned here counts as an icon.
int SizeOf(std::string_view name) {
    const bool pad = name == "pad" || name == "firepad" || name == "knob";
    return name == "stickbase" ? baseSize : pad ? padSize : iconSize;
}

// Shapes are applied in order: Erase cuts only what is already there, and a later Fill can cover a
// cut again.
engine::Sprite Draw(std::string_view name) {
    ShapeCanvas c(SizeOf(name));
    if (name == "pad") {
        Pad(c, {0.05f, 0.06f, 0.08f, 0.5f});
    } else if (name == "firepad") {
        Pad(c, {0.78f, 0.1f, 0.08f, 0.5f});
        c.Fill(S::Ring(centre, 0.36f, 0.02f), {1, 1, 1, 0.3f});
    } else if (name == "stickbase") {
        c.Fill(S::Disc(centre, 0.48f), {0.05f, 0.06f, 0.08f, 0.3f});
        c.Fill(S::Ring(centre, 0.47f, 0.022f), {1, 1, 1, 0.7f});
        c.Fill(S::Ring(centre, 0.3f, 0.012f), {1, 1, 1, 0.25f});
    } else if (name == "knob") {
        c.Fill(S::Disc(centre, 0.47f), {0.85f, 0.88f, 0.92f, 0.6f});
        c.Fill(S::Disc({0.46f, 0.55f}, 0.3f), {1, 1, 1, 0.35f});
        c.Fill(S::Ring(centre, 0.45f, 0.04f), {1, 1, 1, 0.9f});
    } else if (name == "arrow") {  // the joystick's direction, pointing up
        // The third point, (0.5, 0.42), lies above the two lower corners and makes the notch in
        // the arrow's tail.
        c.Fill(S::Polygon({{0.5f, 0.96f}, {0.9f, 0.2f}, {0.5f, 0.42f}, {0.1f, 0.2f}}), white);
    } else if (name == "fire") {  // a cartridge, point up
        c.Fill(S::Box({0.37f, 0.14f}, {0.63f, 0.6f}, 0.02f), white);
        c.Fill(S::Polygon({{0.37f, 0.6f}, {0.63f, 0.6f}, {0.58f, 0.76f}, {0.5f, 0.88f}, {0.42f, 0.76f}}), white);
        c.Fill(S::Box({0.33f, 0.08f}, {0.67f, 0.16f}, 0.02f), white);
        // These cuts part the bullet from the case and the case from its rim, so they must follow
        // the three fills.
        c.Erase(S::Box({0.3f, 0.58f}, {0.7f, 0.62f}));
        c.Erase(S::Box({0.3f, 0.2f}, {0.7f, 0.23f}));
    } else if (name == "aim") {  // a sight's reticle
        c.Fill(S::Ring(centre, 0.3f, 0.07f), white);
        // Each stroke runs from 0.44 to 0.18 from the centre, crossing the ring at 0.3 and leaving
        // a gap around the dot.
        for (const auto& [a, b] : {std::pair<Vector2, Vector2>{{0.5f, 0.06f}, {0.5f, 0.32f}},
                                   {{0.5f, 0.68f}, {0.5f, 0.94f}},
                                   {{0.06f, 0.5f}, {0.32f, 0.5f}},
                                   {{0.68f, 0.5f}, {0.94f, 0.5f}}})
            c.Fill(S::Line(a, b, 0.07f), white);
        c.Fill(S::Disc(centre, 0.055f), white);
    } else if (name == "reload") {  // a circling arrow
        c.Fill(S::Arc(centre, 0.3f, 0.1f, 40, 320), white);
        const float a = 40 * 3.14159265f / 180;
        const Vector2 tip{0.5f + 0.3f * std::cos(a), 0.5f + 0.3f * std::sin(a)};
        // Counter-clockwise along the circle, with the head reaching a little past the arc's end.
        c.Fill(
            Head({tip.x - std::sin(a) * 0.14f, tip.y + std::cos(a) * 0.14f}, {-std::sin(a), std::cos(a)}, 0.24f, 0.17f),
            white);
    } else if (name == "jump") {  // up from the ground
        // The head's base at 0.58 lies below the shaft's top at 0.6; the overlap avoids a seam.
        c.Fill(S::Polygon({{0.5f, 0.92f}, {0.82f, 0.58f}, {0.18f, 0.58f}}), white);
        c.Fill(S::Box({0.4f, 0.34f}, {0.6f, 0.6f}), white);
        c.Fill(S::Box({0.18f, 0.1f}, {0.82f, 0.2f}, 0.04f), white);
    } else if (name == "crouch") {  // a soldier down on his heels
        c.Fill(S::Disc({0.6f, 0.8f}, 0.11f), white);
        // Each limb starts at or near the end of another stroke, and the stroke widths close the
        // joints.
        c.Fill(S::Line({0.55f, 0.62f}, {0.36f, 0.4f}, 0.15f), white);
        c.Fill(S::Line({0.36f, 0.38f}, {0.66f, 0.34f}, 0.13f), white);
        c.Fill(S::Line({0.66f, 0.34f}, {0.56f, 0.1f}, 0.12f), white);
        c.Fill(S::Line({0.52f, 0.6f}, {0.76f, 0.5f}, 0.09f), white);
    } else if (name == "leanleft") {
        Lean(c, -1);
    } else if (name == "leanright") {
        Lean(c, 1);
    } else if (name == "grenade") {
        c.Fill(S::Disc({0.45f, 0.4f}, 0.3f), white);
        // The grooves span the whole body, 0.3 either way from its centre. They are cut before the
        // neck is filled, which then covers the top of the upright groove; cut later, it would
        // notch the neck.
        c.Erase(S::Line({0.15f, 0.4f}, {0.75f, 0.4f}, 0.05f));
        c.Erase(S::Line({0.45f, 0.1f}, {0.45f, 0.7f}, 0.05f));
        c.Fill(S::Box({0.34f, 0.66f}, {0.56f, 0.78f}, 0.02f), white);
        c.Fill(S::Line({0.56f, 0.76f}, {0.8f, 0.5f}, 0.08f), white);
        c.Fill(S::Ring({0.72f, 0.86f}, 0.08f, 0.045f), white);
    } else if (name == "rifle") {  // muzzle to the right
        c.Fill(S::Box({0.14f, 0.46f}, {0.7f, 0.6f}, 0.02f), white);
        // Starts at 0.68, inside the body that ends at 0.7, so that no gap shows between them.
        c.Fill(S::Box({0.68f, 0.51f}, {0.95f, 0.56f}), white);
        c.Fill(S::Polygon({{0.03f, 0.4f}, {0.16f, 0.47f}, {0.16f, 0.59f}, {0.03f, 0.57f}}), white);
        c.Fill(S::Polygon({{0.42f, 0.47f}, {0.53f, 0.47f}, {0.5f, 0.22f}, {0.4f, 0.25f}}), white);
        c.Fill(S::Polygon({{0.22f, 0.47f}, {0.31f, 0.47f}, {0.28f, 0.3f}, {0.2f, 0.31f}}), white);
        c.Fill(S::Box({0.3f, 0.6f}, {0.44f, 0.66f}), white);
    } else if (name == "pistol") {
        c.Fill(S::Box({0.16f, 0.56f}, {0.84f, 0.72f}, 0.03f), white);
        c.Fill(S::Polygon({{0.2f, 0.57f}, {0.42f, 0.57f}, {0.36f, 0.18f}, {0.13f, 0.22f}}), white);
        // 180 to 360 degrees is the lower half of the circle, which hangs below the slide as the
        // trigger guard.
        c.Fill(S::Arc({0.5f, 0.55f}, 0.1f, 0.04f, 180, 360), white);
    } else if (name == "knife") {
        c.Fill(S::Polygon({{0.42f, 0.47f}, {0.8f, 0.47f}, {0.95f, 0.57f}, {0.42f, 0.63f}}), white);
        c.Fill(S::Box({0.36f, 0.38f}, {0.42f, 0.72f}, 0.02f), white);
        c.Fill(S::Box({0.06f, 0.48f}, {0.36f, 0.62f}, 0.05f), white);
    } else if (name == "map") {  // a folded map
        // The three panels leave gaps of 0.04 between them and slope in turn up, down and up,
        // which reads as folds.
        c.Fill(S::Polygon({{0.08f, 0.18f}, {0.35f, 0.28f}, {0.35f, 0.88f}, {0.08f, 0.78f}}), white);
        c.Fill(S::Polygon({{0.39f, 0.28f}, {0.61f, 0.18f}, {0.61f, 0.78f}, {0.39f, 0.88f}}), white);
        c.Fill(S::Polygon({{0.65f, 0.18f}, {0.92f, 0.28f}, {0.92f, 0.88f}, {0.65f, 0.78f}}), white);
    } else if (name == "getin" || name == "getout") {  // a door, and an arrow going in or coming out
        const bool in = name == "getin";
        // Going in, the door stands at 0.52 to 0.88 and the arrow's tip at 0.70, within the
        // opening. Coming out, the door is at 0.10 to 0.46 and the tip at 0.94, well clear of it.
        const float x0 = in ? 0.52f : 0.1f, x1 = x0 + 0.36f;
        c.Fill(S::Box({x0, 0.1f}, {x1, 0.9f}, 0.03f), white);
        // Leaves a frame 0.08 thick. The arrow has to be drawn after this, or the opening would
        // cut it away.
        c.Erase(S::Box({x0 + 0.08f, 0.18f}, {x1 - 0.08f, 0.82f}));
        const float from = in ? 0.06f : 0.34f, to = in ? 0.56f : 0.8f;
        c.Fill(S::Line({from, 0.5f}, {to, 0.5f}, 0.12f), white);
        c.Fill(Head({to + 0.14f, 0.5f}, {1, 0}, 0.24f, 0.19f), white);
    } else if (name == "pause") {
        c.Fill(S::Box({0.26f, 0.2f}, {0.43f, 0.8f}, 0.03f), white);
        c.Fill(S::Box({0.57f, 0.2f}, {0.74f, 0.8f}, 0.03f), white);
    } else if (name == "score") {  // a list of ranks
        for (float y : {0.25f, 0.5f, 0.75f}) {
            c.Fill(S::Disc({0.2f, y}, 0.07f), white);
            c.Fill(S::Box({0.34f, y - 0.06f}, {0.86f, y + 0.06f}, 0.03f), white);
        }
    } else if (name == "chat") {  // a speech bubble
        c.Fill(S::Box({0.1f, 0.3f}, {0.9f, 0.86f}, 0.14f), white);
        // The tail's top at 0.34 reaches into the bubble, which begins at 0.3, so the two join.
        c.Fill(S::Polygon({{0.24f, 0.34f}, {0.46f, 0.34f}, {0.2f, 0.1f}}), white);
        for (float x : {0.3f, 0.5f, 0.7f}) c.Erase(S::Disc({x, 0.58f}, 0.06f));
    } else if (name == "hitmark") {  // four strokes around the sight, clear of its centre
        // The signs give the four diagonals: for (1, 1) the stroke runs from (0.68, 0.68) to
        // (0.92, 0.92).
        for (float sx : {-1.0f, 1.0f})
            for (float sy : {-1.0f, 1.0f})
                c.Fill(S::Line({0.5f + sx * 0.18f, 0.5f + sy * 0.18f}, {0.5f + sx * 0.42f, 0.5f + sy * 0.42f}, 0.09f),
                       white);
    } else if (name == "damagearc") {  // a curved band, its middle strongest; shown stretched wide
        // The circle's centre lies far below the sprite, so only a shallow piece near y = 0.65
        // shows. The faint band runs past both sides; the strong one, 8 degrees either way from
        // the top, covers x from about 0.10 to 0.90.
        c.Fill(S::Arc({0.5f, -2.2f}, 2.85f, 0.42f, 70, 110), {1, 1, 1, 0.55f});
        c.Fill(S::Arc({0.5f, -2.2f}, 2.85f, 0.42f, 82, 98), white);
    } else {
        // An unknown name gives a sprite without a texture, which the callback in TouchSprite
        // tests for.
        return {};
    }
    return {c.Done()};
}

// The names TouchSprite accepts. One drawn above but absent here is never shown, and one listed
// without a branch would get a texture whose pixels are never filled in.
constexpr std::string_view names[] = {"pad",     "firepad", "stickbase", "knob",   "arrow",    "fire",
                                      "aim",     "reload",  "jump",      "crouch", "leanleft", "leanright",
                                      "grenade", "rifle",   "pistol",    "knife",  "map",      "getin",
                                      "getout",  "pause",   "score",     "chat",   "hitmark",  "damagearc"};

}  // namespace

bool IsTouchSprite(std::string_view name) {
    for (std::string_view n : names)
        if (n == name) return true;
    return false;
}

// Unknown names return an empty sprite before the map is touched, so it holds at most one entry
// per listed name. std::less<> lets find take the view without first building a string.
engine::Sprite TouchSprite(std::string_view name) {
    if (!IsTouchSprite(name)) return {};
    static std::map<std::string, engine::Sprite, std::less<>> made;
    auto it = made.find(name);
    if (it == made.end()) {
        // Drawn when first shown: a desktop, which drops the phone's controls, never draws them.
        auto texture = std::make_shared<engine::Texture>();
        texture->width = texture->height = SizeOf(name);
        // The callback keeps its own copy of the name, because the text behind the caller's view
        // may be gone by the time it runs.
        texture->drawPixels = [name = std::string(name)](engine::Texture& t) {
            const engine::Sprite drawn = Draw(name);
            if (!drawn.texture) return;
            t.rgba = std::move(drawn.texture->rgba);
            t.filterNearest = drawn.texture->filterNearest;
            t.repeat = drawn.texture->repeat;
        };
        it = made.emplace(std::string(name), engine::Sprite{texture}).first;
    }
    return it->second;
}

}  // namespace kestrune
