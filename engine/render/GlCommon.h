#pragma once

// Shared by the OpenGL renderer's files. OpenGL itself stays in the .cpp files: names of GL
// objects are plain 32-bit unsigned integers here, as std::uint32_t is.
#include "engine/math/Vector.h"
#include "engine/render/Font.h"
#include "engine/render/Painter2D.h"
#include "engine/render/Texture.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace engine::gl {

std::uint32_t Program(const char* vertex, const char* fragment);

// Points consecutive attribute locations, from `first`, at tightly packed float vectors of the
// given sizes in the bound vertex buffer, one vertex every `stride` bytes.
void FloatAttributes(std::uint32_t first, std::initializer_list<int> sizes, int stride);

// GPU objects of textures that were destroyed wait here until the next frame deletes them (the
// texture may die anywhere, the context is only current while drawing).
void ReleaseWhenGone(Texture& texture, std::vector<std::uint32_t> textures,
                     std::vector<std::uint32_t> framebuffers = {}, std::vector<std::uint32_t> renderbuffers = {});
void DeleteReleased();
// Uploads a texture when its pixels changed (the GPU fields of Texture belong to the renderer);
// 0 when it has no usable pixels. A render texture gives the texture its camera draws into.
std::uint32_t TextureHandle(const Texture& texture);

// The 2D layer: quads batched per texture and clip rectangle.
class GlPainter final : public Painter2D {
public:
    GlPainter();
    void Begin(Vector2 size);
    void End();

    Vector2 screenSize() const override { return screen; }
    void FillRect(const Rect& r, Color c) override;
    void DrawTexture(const Rect& r, const Texture& t, Color tint, const Rect& uv) override;
    void DrawText(const Rect& r, std::string_view utf8, float fontSize, bool bold, Color c, TextAnchor anchor,
                  bool wrap, Font* font) override;
    Vector2 MeasureText(std::string_view utf8, float fontSize, bool bold, Font* font) override;
    void PushClip(const Rect& r) override;
    void PopClip() override;
    void SetRotation(Vector2 pivot, float degrees) override;

private:
    struct Vertex {
        float x, y, u, v, r, g, b, a;
    };
    void ApplyClip();
    void Quad(const Rect& r, const Rect& uv, Color c, const Texture* t);
    void Flush();

    std::uint32_t program = 0, vao = 0, vbo = 0;
    int screenUniform = -1;
    Vector2 screen;
    std::vector<Vertex> vertices;
    const Texture* batchTexture = nullptr;
    Vector2 rotationPivot;
    float rotationDegrees = 0;
    std::vector<Rect> clips;
    Texture white;
    std::shared_ptr<Font> defaultFont;
    std::vector<TextQuad> quads;  // kept to spare an allocation per label
};

}  // namespace engine::gl
