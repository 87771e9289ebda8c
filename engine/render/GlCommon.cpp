/*
 * Turns shader sources into programs, keeps textures uploaded, and draws the 2D layer as batches
 * of textured quads. Fills, pictures and glyphs go through Quad, which gathers triangles until the
 * texture or the clip changes; Flush then asks TextureHandle for the GL name and draws them in one
 * call. Names made for a texture are registered with ReleaseWhenGone, queued under a mutex when
 * the texture dies, and freed by DeleteReleased. The GL work needs a current context, and painting
 * belongs between Begin and End.
 */
#include "engine/render/GlCommon.h"

#include "engine/log/Log.h"
#include "engine/render/Font.h"
#include "engine/render/GlShaders.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

namespace engine::gl {
namespace {

// A failed compile is logged with the driver's message and the shader name is returned all the
// same, so the caller gets no error value; LinkProgram then logs a failed link as well.
GLuint CompileStage(GLenum type, const char* source) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        Log::Write(std::string("shader failed to compile: ") + log);
    }
    return s;
}

GLuint CompileStage(GLenum type, std::initializer_list<const char*> parts) {
    std::string source;
    for (const char* p : parts) source += p;
    return CompileStage(type, source.c_str());
}

GLuint LinkProgram(const char* vs, std::initializer_list<const char*> fs) {
    GLuint p = glCreateProgram();
    GLuint v = CompileStage(GL_VERTEX_SHADER, vs), f = CompileStage(GL_FRAGMENT_SHADER, fs);
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        Log::Write(std::string("shader failed to link: ") + log);
    }
    // Deleting an attached shader just marks it: GL keeps it until the program goes, so after
    // linking the program's name alone has to be remembered.
    glDeleteShader(v);
    glDeleteShader(f);
    return p;
}

struct Released {
    std::mutex mutex;
    std::vector<GLuint> textures, framebuffers, renderbuffers;
};

// Held by shared_ptr so that a texture destroyed at program exit, after this static, can still
// queue its names: its deleter has its own reference to the lists.
const std::shared_ptr<Released>& ReleasedObjects() {
    static const auto released = std::make_shared<Released>();
    return released;
}

}  // namespace

void ReleaseWhenGone(Texture& t, std::vector<GLuint> textures, std::vector<GLuint> framebuffers,
                     std::vector<GLuint> renderbuffers) {
    // A shared_ptr made from a null pointer still runs its deleter when the last owner lets go, so
    // the texture's end queues the names here without a GL call.
    t.gpuRelease =
        std::shared_ptr<void>(nullptr, [released = ReleasedObjects(), textures, framebuffers, renderbuffers](void*) {
            std::lock_guard lock(released->mutex);
            released->textures.insert(released->textures.end(), textures.begin(), textures.end());
            released->framebuffers.insert(released->framebuffers.end(), framebuffers.begin(), framebuffers.end());
            released->renderbuffers.insert(released->renderbuffers.end(), renderbuffers.begin(), renderbuffers.end());
        });
}

// The context must be current; GlDevice calls this at the start of a frame. The lock is held
// across both deleting and clearing, or a name queued in between by another thread would be
// cleared without being deleted.
void DeleteReleased() {
    Released& r = *ReleasedObjects();
    std::lock_guard lock(r.mutex);
    if (!r.textures.empty()) glDeleteTextures(static_cast<GLsizei>(r.textures.size()), r.textures.data());
    if (!r.framebuffers.empty())
        glDeleteFramebuffers(static_cast<GLsizei>(r.framebuffers.size()), r.framebuffers.data());
    if (!r.renderbuffers.empty())
        glDeleteRenderbuffers(static_cast<GLsizei>(r.renderbuffers.size()), r.renderbuffers.data());
    r.textures.clear();
    r.framebuffers.clear();
    r.renderbuffers.clear();
}

GLuint Program(const char* vs, const char* fs) { return LinkProgram(vs, {fs}); }

namespace {
// The next smaller mipmap level of RGBA8 pixels: each texel the mean of the 2 × 2 below it (an odd
// edge repeats its last row or column), as glGenerateMipmap's box filter makes it. Made here
// because software OpenGL compiles a shader for its first glGenerateMipmap: tens of milliseconds
// of start-up for a few small textures.
std::vector<std::uint8_t> HalveRgba(const std::vector<std::uint8_t>& src, int w, int h, int& outW, int& outH) {
    outW = std::max(1, w / 2);
    outH = std::max(1, h / 2);
    std::vector<std::uint8_t> dst(static_cast<std::size_t>(outW) * outH * 4);
    for (int y = 0; y < outH; ++y) {
        // The clamps matter just for a side that is already 1, where both samples are the same
        // row: h = 1 gives y0 = y1 = 0. A side of 5 gives 2 texels, made from positions 0 to 3.
        const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
        for (int x = 0; x < outW; ++x) {
            const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
            for (int c = 0; c < 4; ++c) {
                auto at = [&](int px, int py) { return src[(static_cast<std::size_t>(py) * w + px) * 4 + c]; };
                const int sum = at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1);
                // Adding 2 rounds to nearest: 10, 10, 11 and 11 sum to 42, and 44 / 4 gives 11.
                // Four times 255 gives 1022 / 4 = 255, so the cast cannot overflow.
                dst[(static_cast<std::size_t>(y) * outW + x) * 4 + c] = static_cast<std::uint8_t>((sum + 2) / 4);
            }
        }
    }
    return dst;
}
}  // namespace

GLuint TextureHandle(const Texture& constTexture) {
    auto& t = const_cast<Texture&>(constTexture);
    if (t.isRenderTarget) return t.gpuHandle;
    t.MakePixels();
    // Sides are clamped to 0 before the cast, since a negative int would become a huge size_t. A
    // 16 × 8 texture needs 512 bytes; with fewer the result is 0, which the callers here treat as
    // having no texture.
    const std::size_t needed = static_cast<std::size_t>(std::max(t.width, 0)) * std::max(t.height, 0) * 4;
    if (t.width <= 0 || t.height <= 0 || t.rgba.size() < needed) return 0;
    if (t.gpuHandle && t.uploadedVersion == t.version) return t.gpuHandle;
    if (!t.gpuHandle) {
        glGenTextures(1, &t.gpuHandle);
        // Registered once, with the name's creation; later uploads keep the name and replace its
        // storage.
        ReleaseWhenGone(t, {t.gpuHandle});
    }
    glBindTexture(GL_TEXTURE_2D, t.gpuHandle);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, t.rgba.data());
    GLint filter = t.filterNearest ? GL_NEAREST : GL_LINEAR;
    GLint wrap = t.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    if (t.repeat && !t.filterNearest) {
        // Tiled ground seen at a grazing angle shimmers without mipmaps.
        std::vector<std::uint8_t> level;
        const std::vector<std::uint8_t>* from = &t.rgba;
        int w = t.width, h = t.height;
        // Runs down to 1 × 1, since a mipmapped filter needs the full chain: 8 × 2 gives 4 × 1, 2
        // × 1 and 1 × 1. HalveRgba returns a fresh vector before `level` is overwritten, so `from`
        // may point at `level` itself.
        for (int n = 1; w > 1 || h > 1; ++n) {
            int nw = 0, nh = 0;
            level = HalveRgba(*from, w, h, nw, nh);
            w = nw;
            h = nh;
            glTexImage2D(GL_TEXTURE_2D, n, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
            from = &level;
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    } else {
        // GL's default minifying filter reads mipmaps, and a texture without them would count as
        // incomplete, so a plain filter has to be set.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    t.uploadedVersion = t.version;
    return t.gpuHandle;
}

// Sizes {2, 2, 4} give byte offsets 0, 8 and 16. The vertex array and buffer must be bound
// beforehand, because the array records the buffer bound at this moment.
void FloatAttributes(std::uint32_t first, std::initializer_list<int> sizes, int stride) {
    std::size_t offset = 0;
    for (int size : sizes) {
        glEnableVertexAttribArray(first);
        glVertexAttribPointer(first, size, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
        offset += static_cast<std::size_t>(size) * sizeof(float);
        ++first;
    }
}

GlPainter::GlPainter() {
    program = Program(glsl::uiVertex, glsl::uiFragment);
    screenUniform = glGetUniformLocation(program, "uScreen");
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    FloatAttributes(0, {2, 2, 4}, sizeof(Vertex));
    glBindVertexArray(0);
    // One white texel lets plain fills share Quad and its shader with pictures instead of needing
    // a program of their own.
    white.width = white.height = 1;
    white.rgba = {255, 255, 255, 255};
    defaultFont = Font::Default();
}

void GlPainter::Begin(Vector2 size) {
    screen = size;
    // Emptied so that a clip left open in the frame before cannot cut this one.
    clips.clear();
    glViewport(0, 0, static_cast<GLsizei>(size.x), static_cast<GLsizei>(size.y));
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has factors of its own so that the target's alpha adds up as coverage: 0.5 over 0.5
    // gives 0.5 + 0.5 × 0.5 = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_SCISSOR_TEST);
}

void GlPainter::End() {
    Flush();
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
}

void GlPainter::FillRect(const Rect& r, Color c) { Quad(r, {0, 0, 1, 1}, c, &white); }

void GlPainter::DrawTexture(const Rect& r, const Texture& t, Color tint, const Rect& uv) { Quad(r, uv, tint, &t); }

void GlPainter::DrawText(const Rect& r, std::string_view utf8, float fontSize, bool bold, Color c, TextAnchor anchor,
                         bool wrap, Font* font) {
    if (!font) font = defaultFont.get();
    if (!font) return;
    quads.clear();
    PlaceText(*font, r, utf8, fontSize, bold, anchor, wrap, quads);
    for (const TextQuad& q : quads) Quad(q.rect, q.uv, c, q.atlas);
}

Vector2 GlPainter::MeasureText(std::string_view utf8, float fontSize, bool bold, Font* font) {
    if (!font) font = defaultFont.get();
    return font ? font->Measure(utf8, fontSize, bold) : Vector2{};
}

void GlPainter::PushClip(const Rect& r) {
    // Quads queued so far belong to the old clip and must be drawn before the scissor changes. The
    // new clip is cut down to its parent, so nested content stays inside both.
    Flush();
    clips.push_back(clips.empty() ? r : clips.back().Intersect(r));
    ApplyClip();
}

void GlPainter::PopClip() {
    Flush();
    if (!clips.empty()) clips.pop_back();
    ApplyClip();
}

void GlPainter::ApplyClip() {
    if (clips.empty()) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    const Rect& c = clips.back();
    glEnable(GL_SCISSOR_TEST);
    glScissor(static_cast<GLint>(std::floor(c.x)), static_cast<GLint>(std::floor(c.y)),
              static_cast<GLsizei>(std::max(0.0f, std::ceil(c.width))),
              static_cast<GLsizei>(std::max(0.0f, std::ceil(c.height))));
}

// The texture is kept by pointer until Flush, so it must live that long. Empty or fully
// transparent quads leave before the texture check and so do not split a batch.
void GlPainter::Quad(const Rect& r, const Rect& uv, Color c, const Texture* t) {
    if (r.width <= 0 || r.height <= 0 || c.a <= 0) return;
    if (t != batchTexture) {
        Flush();
        batchTexture = t;
    }
    float x0 = r.x, y0 = r.y, x1 = r.xMax(), y1 = r.yMax();
    float u0 = uv.x, v0 = uv.y, u1 = uv.x + uv.width, v1 = uv.y + uv.height;
    Vertex a{x0, y0, u0, v0, c.r, c.g, c.b, c.a}, b{x1, y0, u1, v0, c.r, c.g, c.b, c.a};
    Vertex d{x1, y1, u1, v1, c.r, c.g, c.b, c.a}, e{x0, y1, u0, v1, c.r, c.g, c.b, c.a};
    // Corners are turned here rather than by a uniform, so quads with different rotations share a
    // batch and SetRotation needs no Flush.
    if (rotationDegrees != 0)
        for (Vertex* v : {&a, &b, &d, &e}) {
            const Vector2 p = RotateAbout({v->x, v->y}, rotationPivot, rotationDegrees);
            v->x = p.x;
            v->y = p.y;
        }
    for (const Vertex& v : {a, b, d, a, d, e}) vertices.push_back(v);
}

void GlPainter::SetRotation(Vector2 pivot, float degrees) {
    rotationPivot = pivot;
    rotationDegrees = degrees;
}

void GlPainter::Flush() {
    if (vertices.empty() || !batchTexture) {
        vertices.clear();
        return;
    }
    // The glyph atlas may have grown since the last flush; the upload happens here, once.
    GLuint handle = TextureHandle(*batchTexture);
    // A texture without usable pixels gives 0 and its batch is dropped; the vertices are cleared
    // below either way, or they would be drawn with the next texture.
    if (handle) {
        glUseProgram(program);
        glUniform2f(screenUniform, screen.x, screen.y);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, handle);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                     GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
        glBindVertexArray(0);
    }
    vertices.clear();
}

}  // namespace engine::gl
