#pragma once

#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector.h"

#include <functional>
#include <vector>

namespace engine {

// Soft dark ellipses on the ground under models: the contact shadows drawn where a shadow map
// costs too much (a software renderer). Worked out on the CPU from the drawn meshes' bounds.
struct ContactShadowPart {
    const void* owner = nullptr;    // parts of one model (its root object) share one shadow
    Vector3 ownerForward{0, 0, 1};  // the model's facing: the ellipse turns with it
    Matrix4x4 model;
    Vector3 localMin, localMax;  // the mesh's bounds
    Vector3 centre;              // world bounding sphere
    float radius = 0;
    bool casts = false;
    bool receives = false;
};

struct ContactShadow {
    Vector3 centre;        // on the surface below the model
    Vector3 axisX, axisZ;  // half axes of the ellipse, in the ground plane
    float opacity = 0;
};

struct ContactShadowSettings {
    float strength = 0.55f;
    // Fully faded at this height above the ground, plus half the model's footprint (a big model
    // darkens the ground from higher up).
    float fadeHeight = 2.0f;
};

// One shadow per owner that has casting parts and `wanted` (its world centre and radius: view
// culling) and that has a receiving surface of another owner below it, close enough to show.
std::vector<ContactShadow> FindContactShadows(const std::vector<ContactShadowPart>& parts,
                                              const std::function<bool(Vector3 centre, float radius)>& wanted,
                                              const ContactShadowSettings& settings = {});

}  // namespace engine
