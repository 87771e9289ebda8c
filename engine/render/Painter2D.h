#pragma once

#include <cmath>
#include <string_view>

#include "engine/math/Rect.h"
#include "engine/math/Vector.h"

namespace engine {

class Font;
struct Texture;

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

// Drawing in screen pixels, origin bottom left. The window's renderer implements it with OpenGL;
// tests implement it to record what was drawn. UI and HUD code draw only through it.
class Painter2D {
public:
    virtual ~Painter2D() = default;
    virtual Vector2 screenSize() const = 0;
    virtual void FillRect(const Rect& r, Color c) = 0;
    // uv in texture space 0…1, (u0, v0) at the bottom left of the rectangle.
    virtual void DrawTexture(const Rect& r, const Texture& t, Color tint, const Rect& uv = Rect{0, 0, 1, 1}) = 0;
    // UTF-8 text laid out in r (wrapping at its width when wrap is set), in `font` (null: the
    // default font).
    virtual void DrawText(const Rect& r, std::string_view utf8, float fontSize, bool bold, Color c, TextAnchor anchor,
                          bool wrap = true, Font* font = nullptr) = 0;
    virtual Vector2 MeasureText(std::string_view utf8, float fontSize, bool bold, Font* font = nullptr) = 0;
    virtual void PushClip(const Rect& r) = 0;
    virtual void PopClip() = 0;
    // What is drawn from now on turns by `degrees` counter-clockwise about `pivot` (screen pixels);
    // 0 draws upright again. Clips stay upright. A painter without it draws everything upright.
    virtual void SetRotation(Vector2 pivot, float degrees) {
        (void)pivot;
        (void)degrees;
    }
};

// A point turned by `degrees` counter-clockwise about `pivot`.
inline Vector2 RotateAbout(Vector2 point, Vector2 pivot, float degrees) {
    const float a = degrees * 3.14159265358979f / 180, c = std::cos(a), s = std::sin(a);
    const float x = point.x - pivot.x, y = point.y - pivot.y;
    return {pivot.x + x * c - y * s, pivot.y + x * s + y * c};
}

// A world system that draws over the 3D picture (the UI). The renderer calls every such system in
// ascending overlayOrder after drawing the scene.
class Overlay2D {
public:
    virtual ~Overlay2D() = default;
    virtual int overlayOrder() const { return 0; }
    virtual void Paint(Painter2D& painter) = 0;
};

}  // namespace engine
