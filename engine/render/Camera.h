#pragma once

#include "engine/math/Matrix4x4.h"
#include "engine/math/Rect.h"
#include "engine/render/Texture.h"
#include "engine/scene/Component.h"

#include <cstdint>
#include <memory>

namespace engine {

enum class CameraClearFlags { Skybox, SolidColor, Depth };

// A view into the world. The picture on screen is drawn through the camera looked through: the
// enabled camera without a target texture that has the highest depth (the one enabled last wins a
// tie). A camera with a targetTexture draws into it instead (overhead maps).
class Camera final : public Component {
public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    float depth = 0;
    // Bit i set: objects on layer i are drawn.
    std::uint32_t cullingMask = 0xffffffffu;
    std::shared_ptr<RenderTexture> targetTexture;
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor = {0.19f, 0.3f, 0.47f, 1};
    bool orthographic = false;
    float orthographicSize = 5;  // half the height of the view, in units
    // A camera with a target texture draws every frame, or with drawOnRequest only in frames after
    // RequestDraw(); its texture keeps the last picture in between (what owns it decides when the
    // picture is stale). The first frame is always drawn.
    bool drawOnRequest = false;
    void RequestDraw() { drawRequested = true; }
    // True when the camera is to draw this frame; clears the request.
    bool TakeDrawRequest() {
        const bool draw = !drawOnRequest || drawRequested;
        drawRequested = false;
        return draw;
    }

    // The camera looked through in the current world, or null.
    static Camera* main();

    // Width ÷ height of what the camera draws into.
    float aspect() const;
    Vector2 pixelSize() const;
    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 projectionMatrix() const;
    // Pixels with the origin at the bottom left; z is the distance along the view axis (negative behind).
    Vector3 WorldToScreenPoint(Vector3 world) const;
    // x, y in pixels from the bottom left, z the distance from the camera along its view axis.
    Vector3 ScreenToWorldPoint(Vector3 screen) const;

    bool SeesLayer(int layer) const { return layer >= 0 && layer < 32 && (cullingMask >> layer) & 1u; }
    // Whether a bounding sphere can show in the view (its layer aside); worldToCamera is this
    // camera's worldToCameraMatrix(), passed in so a caller testing many spheres builds it once.
    bool MaySeeSphere(const Matrix4x4& worldToCamera, Vector3 centre, float radius) const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class Renderer;
    std::uint64_t enabledSerial = 0;
    bool drawRequested = true;
};

}  // namespace engine
