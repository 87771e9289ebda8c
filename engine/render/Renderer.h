#pragma once

#include "engine/math/Vector.h"
#include "engine/scene/World.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Camera;
class MeshRenderer;
class SpriteRenderer;
class TextMesh;
class Painter2D;

// How objects darken the ground. A shadow map follows the light and falls on everything; without a
// GPU it costs about a third of the frame. Blob shadows are soft dark ellipses on the surface under
// each model, fading with its height: cheap, and enough to keep models grounded.
enum class ShadowMode { Auto, Map, Blob, Off };

// The mode Auto stands for: blob shadows when `glRenderer` (the GL_RENDERER string) names a
// software rasteriser, the shadow map otherwise. Other modes are kept as asked.
ShadowMode ChooseShadowMode(ShadowMode requested, std::string_view glRenderer);

// The look of the world: one directional light, ambient light, distance fog and the sky.
struct RenderSettings {
    Vector3 lightDirection = Vector3{-0.45f, -0.8f, 0.35f}.normalized();  // the way the light travels
    Color lightColor = {1.0f, 0.96f, 0.88f, 1};
    float lightIntensity = 1.0f;
    Color ambientLight = {0.42f, 0.46f, 0.54f, 1};
    bool fog = true;
    Color fogColor = {0.70f, 0.78f, 0.86f, 1};
    float fogStartDistance = 40;
    float fogEndDistance = 180;
    Color skyTopColor = {0.30f, 0.50f, 0.80f, 1};
    Color skyHorizonColor = {0.72f, 0.80f, 0.88f, 1};
    Color groundColor = {0.36f, 0.36f, 0.33f, 1};
    // False turns shadows off whatever the mode (a quality toggle).
    bool shadows = true;
    ShadowMode shadowMode = ShadowMode::Auto;
    float shadowDistance = 45;  // half the width of the shadowed square around the view
    float shadowStrength = 0.6f;
};

// The parts of a drawn frame, in the order they are drawn. ToTexture is every camera that draws
// into a texture (an overhead map); Transparent is blended work in the view (ground shadows,
// sprites, world text); Ui is everything painted over the picture.
enum class RenderPass { Shadow, ToTexture, Opaque, Sky, Transparent, Ui };
inline constexpr int renderPassCount = 6;
const char* RenderPassName(RenderPass pass);

// Time spent in each pass. cpuMs is the drawing thread's CPU time; with
// Renderer::passTimingWaitsForGpu it is the whole process's, the renderer's own threads (a
// software rasteriser) included. gpuMs comes from the context's timer queries: negative where
// the context gave none.
struct PassTimes {
    float cpuMs[renderPassCount] = {};
    float gpuMs[renderPassCount] = {-1, -1, -1, -1, -1, -1};
    int frames = 0;  // how many frames the figures are the mean of
};

// What draws a frame when a window exists (OpenGL). Headless runs have none.
class RenderDevice {
public:
    virtual ~RenderDevice() = default;
    virtual void DrawFrame(World& world, class Renderer& renderer) = 0;
    // The kind of shadow the last frame drew (never Auto).
    virtual ShadowMode shadowModeInUse() const { return ShadowMode::Off; }
};

// The world's renderer: keeps the enabled cameras, mesh renderers and sprites, picks the camera
// looked through, and hands the frame to the device after the late frame updates. Without a
// device (headless) it only keeps the lists.
class Renderer final : public WorldSystem {
public:
    explicit Renderer(World& world) : world(world) {}
    ~Renderer() override;
    SystemOrder order() const override { return SystemOrder::Renderer; }
    void Render() override;

    RenderSettings settings;
    // F3 toggles a frame-rate readout in the top right corner, with the time of each pass under it.
    bool showFrameRate = false;
    // Passes are timed while the readout shows or while this is set (benches).
    bool measurePasses = false;
    // Each timed pass waits for the GPU before and after it, so that its CPU time holds the work it
    // caused on the renderer's own threads. Costs the overlap of CPU and GPU work: benches only.
    bool passTimingWaitsForGpu = false;
    bool timingPasses() const { return showFrameRate || measurePasses; }

    Camera* LookedThrough() const;
    const std::vector<Camera*>& cameras() const { return cameraList; }
    const std::vector<MeshRenderer*>& meshRenderers() const { return meshList; }
    const std::vector<SpriteRenderer*>& sprites() const { return spriteList; }
    const std::vector<TextMesh*>& textMeshes() const { return textList; }

    void SetDevice(std::unique_ptr<RenderDevice> device);
    RenderDevice* device() const { return renderDevice.get(); }
    // What settings.shadowMode resolved to on this device; Off headless.
    ShadowMode shadowModeInUse() const { return renderDevice ? renderDevice->shadowModeInUse() : ShadowMode::Off; }

    // Frame-rate readout (what F3 shows): mean frame time over the last second of real time.
    float meanFrameMilliseconds() const { return meanFrameMs; }
    void PaintFrameRate(Painter2D& painter) const;
    // Means of each pass over the last second of real time (what F3 shows).
    const PassTimes& passTimes() const { return passMeans; }
    // Means since ResetPassTotals (benches).
    PassTimes passTotals() const;
    void ResetPassTotals();
    // The device reports a timed frame: each pass's CPU time now, GPU times once the context has them.
    void AddPassFrame();
    void AddPassCpu(RenderPass pass, double ms);
    void AddPassGpu(RenderPass pass, double ms);

    void Add(Camera* c);
    void Remove(Camera* c);
    void Add(MeshRenderer* r);
    void Remove(MeshRenderer* r);
    void Add(SpriteRenderer* s);
    void Remove(SpriteRenderer* s);
    void Add(TextMesh* t);
    void Remove(TextMesh* t);

private:
    World& world;
    std::vector<Camera*> cameraList;
    std::vector<MeshRenderer*> meshList;
    std::vector<SpriteRenderer*> spriteList;
    std::vector<TextMesh*> textList;
    std::unique_ptr<RenderDevice> renderDevice;
    std::uint64_t serial = 0;
    float meanFrameMs = 0;
    float windowSeconds = 0;
    int windowFrames = 0;
    struct PassSums {
        double cpu[renderPassCount] = {};
        double gpu[renderPassCount] = {};
        int gpuCount[renderPassCount] = {};
        int frames = 0;
        PassTimes Means() const;
    };
    PassSums passWindow, passTotal;
    PassTimes passMeans;
};

}  // namespace engine
