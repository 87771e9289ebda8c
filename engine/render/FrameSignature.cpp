// What a frame would draw, as one number: two frames with the same signature put the same picture
// on screen, so a window can keep the last one instead of drawing it again (an idle menu).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/math/Mathf.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Font.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Painter2D.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextMesh.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace engine {
namespace {

class Hasher {
public:
    void Bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (; size >= 8; size -= 8, p += 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            Mix(word);
        }
        std::uint64_t rest = size;
        for (std::size_t i = 0; i < size; ++i) rest = (rest << 8) | p[i];
        Mix(rest);
    }
    template <class T>
    void Add(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        Bytes(&value, sizeof value);
    }
    void Add(std::string_view text) {
        Add(text.size());
        Bytes(text.data(), text.size());
    }
    void Add(const Texture* t) {
        Add(reinterpret_cast<std::uintptr_t>(t));
        // Pixels drawn into later change the version; pictures drawn on first use count as drawn.
        if (t) Add(t->version + (t->drawPixels ? 1u : 0u));
    }
    void Add(const Transform& t) { Add(t.localToWorldMatrix()); }
    std::uint64_t value() const { return h; }

private:
    void Mix(std::uint64_t word) {
        h = (h ^ word) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
    }
    std::uint64_t h = 0x243F6A8885A308D3ull;
};

// Takes every call the 2D layer would make.
class HashingPainter final : public Painter2D {
public:
    explicit HashingPainter(Hasher& hash) : hash(hash) {}
    Vector2 screenSize() const override {
        return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    }
    void FillRect(const Rect& r, Color c) override {
        hash.Add(1);
        hash.Add(r);
        hash.Add(c);
    }
    void DrawTexture(const Rect& r, const Texture& t, Color tint, const Rect& uv) override {
        hash.Add(2);
        hash.Add(r);
        hash.Add(&t);
        hash.Add(tint);
        hash.Add(uv);
    }
    void DrawText(const Rect& r, std::string_view utf8, float fontSize, bool bold, Color c, TextAnchor anchor,
                  bool wrap, Font* font) override {
        hash.Add(3);
        hash.Add(r);
        hash.Add(utf8);
        hash.Add(fontSize);
        hash.Add(bold);
        hash.Add(c);
        hash.Add(anchor);
        hash.Add(wrap);
        hash.Add(reinterpret_cast<std::uintptr_t>(font));
    }
    Vector2 MeasureText(std::string_view utf8, float fontSize, bool bold, Font* font) override {
        if (!font) return engine::MeasureText(utf8, fontSize, bold);
        return font->Measure(utf8, fontSize, bold);
    }
    void PushClip(const Rect& r) override {
        hash.Add(4);
        hash.Add(r);
    }
    void PopClip() override { hash.Add(5); }
    void SetRotation(Vector2 pivot, float degrees) override {
        hash.Add(6);
        hash.Add(pivot);
        hash.Add(degrees);
    }

private:
    Hasher& hash;
};

}  // namespace

Renderer::Signatures Renderer::FrameSignatures() {
    Hasher view, offscreen;
    Hasher& h = view;
    h.Add(Screen::width());
    h.Add(Screen::height());
    const RenderSettings& s = settings;
    h.Add(s.lightDirection);
    h.Add(s.lightColor);
    h.Add(s.lightIntensity);
    h.Add(s.ambientLight);
    h.Add(s.fog);
    h.Add(s.fogColor);
    h.Add(s.fogStartDistance);
    h.Add(s.fogEndDistance);
    h.Add(s.skyTopColor);
    h.Add(s.skyHorizonColor);
    h.Add(s.groundColor);
    h.Add(s.shadows);
    h.Add(s.shadowMode);
    h.Add(s.shadowDistance);
    h.Add(s.shadowStrength);
    Camera* main = LookedThrough();
    h.Add(reinterpret_cast<std::uintptr_t>(main));
    for (Camera* c : cameraList) {
        if (!c->isActiveAndEnabled()) continue;
        Hasher& into = c == main ? view : offscreen;
        into.Add(reinterpret_cast<std::uintptr_t>(c));
        into.Add(c->transform());
        into.Add(c->fieldOfView);
        into.Add(c->nearClipPlane);
        into.Add(c->farClipPlane);
        into.Add(c->depth);
        into.Add(c->cullingMask);
        into.Add(c->targetTexture.get());
        into.Add(c->clearFlags);
        into.Add(c->backgroundColor);
        into.Add(c->orthographic);
        into.Add(c->orthographicSize);
    }
    // What the main camera may show counts for the view; the rest (pictures drawn by cameras into
    // textures, such as a menu's turning soldier, or nothing at all) counts off screen.
    const Matrix4x4 mainView = main ? main->worldToCameraMatrix() : Matrix4x4{};
    auto into = [&](const GameObject& g, Vector3 centre, float radius) -> Hasher& {
        return main && main->SeesLayer(g.layer()) && main->MaySeeSphere(mainView, centre, radius) ? view : offscreen;
    };
    for (MeshRenderer* r : meshList) {
        if (!r->isActiveAndEnabled() || !r->mesh) continue;
        const Matrix4x4 world = r->transform().localToWorldMatrix();
        const Mesh& mesh = *r->mesh;
        const Vector3 scale = r->transform().lossyScale();
        const float grow = std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
        Hasher& k = into(r->gameObject(), world.MultiplyPoint3x4((mesh.boundsMin + mesh.boundsMax) * 0.5f),
                         0.5f * (mesh.boundsMax - mesh.boundsMin).magnitude() * grow);
        k.Add(reinterpret_cast<std::uintptr_t>(r));
        k.Add(reinterpret_cast<std::uintptr_t>(&mesh));
        k.Add(mesh.version);
        if (mesh.lowDetail) k.Add(mesh.lowDetail->version);
        k.Add(r->material.color);
        k.Add(r->material.mainTexture.get());
        k.Add(r->material.unlit);
        k.Add(r->castShadows);
        k.Add(r->gameObject().layer());
        k.Add(world);
    }
    // Sprites and world texts count for the view whenever the main camera sees their layer.
    auto layerInto = [&](const GameObject& g) -> Hasher& {
        return main && main->SeesLayer(g.layer()) ? view : offscreen;
    };
    for (SpriteRenderer* r : spriteList) {
        if (!r->isActiveAndEnabled()) continue;
        Hasher& k = layerInto(r->gameObject());
        k.Add(reinterpret_cast<std::uintptr_t>(r));
        k.Add(r->sprite.texture.get());
        k.Add(r->sprite.u0);
        k.Add(r->sprite.v0);
        k.Add(r->sprite.u1);
        k.Add(r->sprite.v1);
        k.Add(r->color);
        k.Add(r->size);
        k.Add(r->billboard);
        k.Add(r->flipX);
        k.Add(r->gameObject().layer());
        k.Add(r->transform());
    }
    for (TextMesh* t : textList) {
        if (!t->isActiveAndEnabled()) continue;
        Hasher& k = layerInto(t->gameObject());
        k.Add(reinterpret_cast<std::uintptr_t>(t));
        k.Add(std::string_view(t->text));
        k.Add(t->color);
        k.Add(t->characterSize);
        k.Add(t->fontSize);
        k.Add(t->bold);
        k.Add(t->anchor);
        k.Add(t->billboard);
        k.Add(t->backgroundColor);
        k.Add(t->backgroundPadding);
        k.Add(t->gameObject().layer());
        k.Add(t->transform());
    }
    h.Add(showFrameRate);
    if (showFrameRate) h.Add(meanFrameMs);
    // The 2D layer, painted as the device paints it: every overlay in its order.
    std::vector<Overlay2D*> overlays;
    for (WorldSystem* system : world.Systems())
        if (auto* o = dynamic_cast<Overlay2D*>(system)) overlays.push_back(o);
    std::stable_sort(overlays.begin(), overlays.end(),
                     [](Overlay2D* a, Overlay2D* b) { return a->overlayOrder() < b->overlayOrder(); });
    HashingPainter painter(view);
    for (Overlay2D* o : overlays) o->Paint(painter);
    return {view.value(), offscreen.value()};
}

bool Renderer::SkipThisFrame() {
    // The frame-rate and pass readout changes as it measures: every frame is drawn while it shows.
    if (showFrameRate) {
        sampledLastFrame = false;
        return false;
    }
    // While frames keep changing (a match), the signatures are taken on every 16th frame only.
    if (changedFrames >= 60 && ++sinceSampled < 16) {
        sampledLastFrame = false;
        return false;
    }
    sinceSampled = 0;
    const Signatures now = FrameSignatures();
    const bool same = now.view == last.view;
    last.view = now.view;
    changedFrames = same ? 0 : changedFrames + 1;
    // The view is kept only once two frames in a row drew it alike: shadows lag one frame behind.
    sameFrames = same && sampledLastFrame ? sameFrames + 1 : 0;
    sampledLastFrame = true;
    const double time = world.time().unscaledTime;
    if (sameFrames < 2 || redraw) {
        drawnOffscreen = now.offscreen;
        lastDrawnAt = time;
        return false;
    }
    // Only pictures drawn into textures changed (a menu's soldier slowly turning its head): they
    // are drawn again a few times a second rather than every frame.
    if (now.offscreen != drawnOffscreen && time - lastDrawnAt >= offscreenInterval) {
        drawnOffscreen = now.offscreen;
        lastDrawnAt = time;
        return false;
    }
    return true;
}

}  // namespace engine
