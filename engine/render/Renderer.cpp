/*
 * Keeps the lists of what can be drawn, passes each frame to the device and does the cameras'
 * projection maths. Components put themselves in a list in OnEnable and leave it in OnDisable; the
 * lists hold plain pointers and own nothing. Pass times reported through the AddPass methods go
 * into two sums, one emptied about every second for the readout and one kept until
 * ResetPassTotals. Camera::main asks the current world's renderer, which chooses from its camera
 * list.
 */
#include "engine/render/Renderer.h"

#include "engine/math/Mathf.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Painter2D.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace engine {
namespace {
template <class T>
void Erase(std::vector<T*>& list, T* item) {
    // An item that is not listed is ignored, so a repeated Remove does no harm. The others keep
    // their order.
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) list.erase(it);
}
template <class T>
void Insert(std::vector<T*>& list, T* item) {
    // Each pointer is listed at most once, which is why Erase can stop at the first match.
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}
}  // namespace

ShadowMode ChooseShadowMode(ShadowMode requested, std::string_view glRenderer) {
    if (requested != ShadowMode::Auto) return requested;
    std::string name(glRenderer);
    // The names below are lower case, so "SwiftShader" must be lowered to match. The cast is
    // needed because tolower is undefined for negative char values.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader"})
        if (name.find(software) != std::string::npos) return ShadowMode::Blob;
    return ShadowMode::Map;
}

const char* RenderPassName(RenderPass pass) {
    switch (pass) {
        case RenderPass::Shadow:
            return "shadow";
        case RenderPass::ToTexture:
            return "to texture";
        case RenderPass::Opaque:
            return "opaque";
        case RenderPass::Sky:
            return "sky";
        case RenderPass::Transparent:
            return "transparent";
        case RenderPass::Ui:
            return "UI";
    }
    // Reached only by a value outside the enum.
    return "?";
}

Renderer::~Renderer() = default;

PassTimes Renderer::PassSums::Means() const {
    PassTimes t;
    t.frames = frames;
    for (int i = 0; i < renderPassCount; ++i) {
        // The sum is divided by every timed frame, including those in which the pass reported
        // nothing: 6 ms over 4 frames gives 1.5.
        t.cpuMs[i] = frames > 0 ? static_cast<float>(cpu[i] / frames) : 0;
        // GPU figures arrive a few frames late and only for frames that were timed: a mean of those.
        t.gpuMs[i] = gpuCount[i] > 0 ? static_cast<float>(gpu[i] / gpuCount[i]) : -1;
    }
    return t;
}

PassTimes Renderer::passTotals() const { return passTotal.Means(); }
void Renderer::ResetPassTotals() { passTotal = {}; }

void Renderer::AddPassFrame() {
    ++passWindow.frames;
    ++passTotal.frames;
}

void Renderer::AddPassCpu(RenderPass pass, double ms) {
    passWindow.cpu[static_cast<int>(pass)] += ms;
    passTotal.cpu[static_cast<int>(pass)] += ms;
}

void Renderer::AddPassGpu(RenderPass pass, double ms) {
    // A late GPU time may land in the window after its own frame's. Counting per pass keeps the
    // mean right even then.
    for (PassSums* s : {&passWindow, &passTotal}) {
        s->gpu[static_cast<int>(pass)] += ms;
        ++s->gpuCount[static_cast<int>(pass)];
    }
}

void Renderer::Add(Camera* c) {
    // Renewed even if the camera is already listed, so the camera added last wins a tie in
    // LookedThrough.
    c->enabledSerial = ++serial;
    Insert(cameraList, c);
}
void Renderer::Remove(Camera* c) { Erase(cameraList, c); }
void Renderer::Add(MeshRenderer* r) { Insert(meshList, r); }
void Renderer::Remove(MeshRenderer* r) { Erase(meshList, r); }
void Renderer::Add(SpriteRenderer* s) { Insert(spriteList, s); }
void Renderer::Remove(SpriteRenderer* s) { Erase(spriteList, s); }
void Renderer::Add(TextMesh* t) { Insert(textList, t); }
void Renderer::Remove(TextMesh* t) { Erase(textList, t); }

Camera* Renderer::LookedThrough() const {
    Camera* best = nullptr;
    for (Camera* c : cameraList) {
        if (c->targetTexture || !c->isActiveAndEnabled()) continue;
        // The highest depth wins, then the latest serial: with depths 0, 1, 1 and serials 3, 1, 2
        // the third camera is chosen. If none qualifies the result is null.
        if (!best || c->depth > best->depth || (c->depth == best->depth && c->enabledSerial > best->enabledSerial))
            best = c;
    }
    return best;
}

// The previous device is destroyed here; passing null makes the renderer headless again.
void Renderer::SetDevice(std::unique_ptr<RenderDevice> device) { renderDevice = std::move(device); }

void Renderer::Render() {
    const TimeState& t = world.time();
    windowSeconds += t.unscaledDeltaTime;
    ++windowFrames;
    if (windowSeconds >= 1.0f) {
        // 50 frames in 1.0 s give 20 ms.
        meanFrameMs = 1000.0f * windowSeconds / static_cast<float>(windowFrames);
        windowSeconds = 0;
        windowFrames = 0;
        // The means must be taken before the window is cleared. A window without timed frames sets
        // passMeans.frames to 0, which hides the pass lines.
        passMeans = passWindow.Means();
        passWindow = {};
    }
    if (world.input().GetKeyDown(KeyCode::F3)) showFrameRate = !showFrameRate;
    drew = false;
    // The timing window and the F3 key above work without a device too.
    if (!renderDevice) return;
    if (skipUnchangedFrames && SkipThisFrame()) return;
    // Cleared before the draw, so a redraw asked for during DrawFrame is not wiped here.
    redraw = false;
    renderDevice->DrawFrame(world, *this);
    drew = true;
}

void Renderer::PaintFrameRate(Painter2D& painter) const {
    char text[64];
    if (meanFrameMs > 0)
        std::snprintf(text, sizeof text, "%.0f FPS  %.1f ms", 1000.0f / meanFrameMs, meanFrameMs);
    else
        std::snprintf(text, sizeof text, "-- FPS");
    Vector2 size = painter.screenSize();
    // The pass lines appear once a second of timed frames is in: never headless.
    const bool passes = passMeans.frames > 0;
    bool gpu = false;
    for (float g : passMeans.gpuMs) gpu = gpu || g >= 0;
    const float lineHeight = 20, width = passes ? 250.0f : 170.0f;
    const float height = 26 + (passes ? lineHeight * (renderPassCount + 1) + 4 : 0);
    // The origin is bottom left, so the top margin is subtracted from the height. With pass lines
    // the box is 250 by 170, and on an 800 x 600 screen its corner is at (542, 422).
    Rect box{size.x - width - 8, size.y - 8 - height, width, height};
    painter.FillRect(box, {0, 0, 0, 0.55f});
    const Color yellow{1, 1, 0.6f, 1}, grey{0.85f, 0.85f, 0.85f, 1};
    painter.DrawText({box.x + 8, box.yMax() - 26, box.width - 8, 26}, text, 16, false, yellow, TextAnchor::MiddleLeft,
                     false);
    if (!passes) return;
    auto line = [&](int row, const char* name, const char* cpu, const char* gpuText) {
        // Row 0 is the heading, just below the 26-pixel frame-rate line. Row 6, the last pass,
        // ends 166 below the top and leaves 4 pixels of margin.
        const float y = box.yMax() - 26 - lineHeight * static_cast<float>(row + 1);
        painter.DrawText({box.x + 8, y, 100, lineHeight}, name, 13, false, grey, TextAnchor::MiddleLeft, false);
        painter.DrawText({box.x + 108, y, 64, lineHeight}, cpu, 13, false, grey, TextAnchor::MiddleRight, false);
        painter.DrawText({box.x + 176, y, 64, lineHeight}, gpuText, 13, false, grey, TextAnchor::MiddleRight, false);
    };
    line(0, "pass, ms", "CPU", gpu ? "GPU" : "");
    for (int i = 0; i < renderPassCount; ++i) {
        char cpu[16], gpuText[16] = "";
        std::snprintf(cpu, sizeof cpu, "%.2f", passMeans.cpuMs[i]);
        if (passMeans.gpuMs[i] >= 0) std::snprintf(gpuText, sizeof gpuText, "%.2f", passMeans.gpuMs[i]);
        line(i + 1, RenderPassName(static_cast<RenderPass>(i)), cpu, gpuText);
    }
}

// Registration follows OnEnable/OnDisable, so inactive objects and disabled components are never drawn.
namespace {
// May give null, so each OnDisable checks the result before removing itself.
Renderer* Find(Component& c) { return c.gameObject().world().FindService<Renderer>(); }
}  // namespace

void MeshRenderer::OnEnable() { gameObject().world().Service<Renderer>().Add(this); }
void MeshRenderer::OnDisable() {
    if (Renderer* r = Find(*this)) r->Remove(this);
}
void SpriteRenderer::OnEnable() { gameObject().world().Service<Renderer>().Add(this); }
void SpriteRenderer::OnDisable() {
    if (Renderer* r = Find(*this)) r->Remove(this);
}
void Camera::OnEnable() { gameObject().world().Service<Renderer>().Add(this); }
void Camera::OnDisable() {
    if (Renderer* r = Find(*this)) r->Remove(this);
}

Camera* Camera::main() {
    World* w = World::current();
    Renderer* r = w ? w->FindService<Renderer>() : nullptr;
    return r ? r->LookedThrough() : nullptr;
}

Vector2 Camera::pixelSize() const {
    // A camera with a target texture measures in that texture's pixels, so its aspect and screen
    // points do not depend on the window.
    if (targetTexture) return {static_cast<float>(targetTexture->width), static_cast<float>(targetTexture->height)};
    return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}

float Camera::aspect() const {
    Vector2 s = pixelSize();
    // A height of zero gives 1 instead of a division by zero.
    return s.y > 0 ? s.x / s.y : 1.0f;
}

// A quick culling test: false means the sphere is wholly outside, while true may also be given for
// one just beyond a corner of the view. The matrix must be this camera's worldToCameraMatrix;
// passing it in lets a caller compute it once for many spheres.
bool Camera::MaySeeSphere(const Matrix4x4& worldToCamera, Vector3 centre, float radius) const {
    const Vector3 v = worldToCamera.MultiplyPoint3x4(centre);
    if (v.z < nearClipPlane - radius || v.z > farClipPlane + radius) return false;
    if (orthographic) {
        const float h = orthographicSize, w = h * aspect();
        return std::fabs(v.x) <= w + radius && std::fabs(v.y) <= h + radius;
    }
    // The same clamp as in projectionMatrix, so that culling and drawing agree on the field of
    // view.
    const float tanY = std::tan(std::clamp(fieldOfView, 1.0f, 179.0f) * Mathf::Deg2Rad * 0.5f);
    const float tanX = tanY * aspect();
    // Distance outside a side plane through the eye with slope tan: (|x| - z tan) / sqrt(1 + tan²).
    if ((std::fabs(v.x) - v.z * tanX) > radius * std::sqrt(1 + tanX * tanX)) return false;
    // With a 90 degree view, radius 1 and depth 10, the sphere is dropped once |y| exceeds about
    // 11.41.
    if ((std::fabs(v.y) - v.z * tanY) > radius * std::sqrt(1 + tanY * tanY)) return false;
    return true;
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    const Transform& t = transform();
    // The object's scale is left out, so scaling a camera's object does not stretch the view and
    // depths stay in world units.
    return Matrix4x4::TRS(t.position(), t.rotation(), Vector3::one()).inverse();
}

Matrix4x4 Camera::projectionMatrix() const {
    float n = std::max(nearClipPlane, 1e-4f);
    // Keeps the far plane beyond the near one, so the depth range is never zero for ordinary
    // values: near 0 and far 0 become 0.0001 and 0.0011.
    float f = std::max(farClipPlane, n + 1e-3f);
    if (orthographic) {
        float h = orthographicSize, w = h * aspect();
        return Matrix4x4::Orthographic(-w, w, -h, h, n, f);
    }
    return Matrix4x4::Perspective(std::clamp(fieldOfView, 1.0f, 179.0f), aspect(), n, f);
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    Vector3 view = worldToCameraMatrix().MultiplyPoint3x4(world);
    Vector3 ndc = projectionMatrix().MultiplyPoint(view);
    Vector2 s = pixelSize();
    // z is the distance along the view direction, not the projected depth, and is negative behind
    // the camera. ScreenToWorldPoint expects this same z, so the result can be passed back to it.
    return {(ndc.x * 0.5f + 0.5f) * s.x, (ndc.y * 0.5f + 0.5f) * s.y, view.z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    Vector2 s = pixelSize();
    // A screen without size maps to the centre of the view.
    float nx = s.x > 0 ? screen.x / s.x * 2 - 1 : 0;
    float ny = s.y > 0 ? screen.y / s.y * 2 - 1 : 0;
    Vector3 view;
    if (orthographic) {
        view = {nx * orthographicSize * aspect(), ny * orthographicSize, screen.z};
    } else {
        float t = std::tan(std::clamp(fieldOfView, 1.0f, 179.0f) * Mathf::Deg2Rad * 0.5f);
        // Half the view's height at this depth is t * z. With a 90 degree view on a 200 x 100
        // screen, (150, 75, 10) gives nx = ny = 0.5 and a view point of (10, 5, 10).
        view = {nx * t * aspect() * screen.z, ny * t * screen.z, screen.z};
    }
    const Transform& tr = transform();
    return tr.position() + tr.rotation() * view;
}

}  // namespace engine
