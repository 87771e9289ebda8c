#include "src/arena/MatchContext.h"
#include "src/soldier/SoldierAnimator.h"
#include "src/soldier/SoldierEngine.h"
#include "src/soldier/SoldierSettings.h"

namespace kestrune {

using engine::Vector3;

namespace {

constexpr float kObstacleRadius = 0.25f;
constexpr float kRefitDistance = 1.52f;
constexpr int kCameraSteps = 25;
// The shortest pull-back, so the camera never sits inside the head even against a wall.
constexpr int kMinCameraSteps = 6;
constexpr Vector3 kCameraOffset{0.3f, 0.25f, -1.5f};

}  // namespace

void SoldierAnimator::CheckThirdPerson() {
    if (!thirdPersonCamera || aiming || aimingAnimating || dying || !mainCam || !mainCamAnchor) return;
    engine::Transform& cam = mainCam->transform();
    const Vector3 anchor = mainCamAnchor->transform().position();
    // A camera resting at full distance in the clear is left alone.
    if (!(Vector3::Distance(cam.position(), anchor) < kRefitDistance || CheckObstacle())) return;
    cam.SetPosition(anchor);
    for (int k = 0; k < kCameraSteps; ++k) {
        cam.Translate(kCameraOffset / static_cast<float>(kCameraSteps));
        if (k >= kMinCameraSteps && CheckObstacle()) break;
    }
}

bool SoldierAnimator::CheckObstacle() {
    if (!mainCam) return false;
    static const engine::ColliderFilter ground = [](const engine::Collider& c) {
        return c.gameObject().CompareTag("Ground");
    };
    thread_local std::vector<engine::Collider*> found;
    engine::Physics::OverlapSphere(mainCam->transform().position(), kObstacleRadius, engine::Physics::AllLayers,
                                   engine::QueryTriggerInteraction::UseGlobal, ground, found);
    return !found.empty();
}

// In first person the player's own body would fill the view from inside the head; only the arms
// and what they hold stay drawn. The third-person camera shows the whole soldier.
void SoldierAnimator::ShowOwnBody(bool show) {
    if (!bodyPartsParent) return;
    for (engine::MeshRenderer* r : bodyPartsParent->GetComponentsInChildren<engine::MeshRenderer>(true)) {
        const engine::Transform& t = r->transform();
        const bool arm =
            (rightArm && t.IsChildOf(rightArm->transform())) || (leftArm && t.IsChildOf(leftArm->transform()));
        r->SetEnabled(show || arm);
    }
}

void SoldierAnimator::ToggleBigMap() {
    MatchContext* m = masterController.get();
    if (!m || !m->Hud().bigMap) return;
    m->Hud().bigMap->SetEnabled(!m->Hud().bigMap->enabled());
    if (m->Hud().smallMap) m->Hud().smallMap->SetEnabled(!m->Hud().bigMap->enabled());
}

}  // namespace kestrune
