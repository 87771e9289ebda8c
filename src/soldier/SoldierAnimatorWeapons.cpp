#include "src/soldier/SoldierAnimator.h"
#include "src/soldier/SoldierEngine.h"
#include "src/weapons/Gun.h"

namespace kestrune {

using engine::Vector3;

void SoldierAnimator::SetGun(const engine::Template& gun, bool) {
    if (instantiatedGun) engine::Destroy(&instantiatedGun->gameObject());
    instantiatedGun = nullptr;
    if (!gun || !gunAnchor) return;
    engine::GameObject* made = gameObject().world().Instantiate(gun, &gunAnchor->transform());
    if (!made) return;
    made->transform().SetLocalPosition(Vector3::zero());
    // Point the weapon along the aim of the holding pose the arm takes every frame, wherever the
    // arm happens to be right now.
    engine::Quaternion hand = engine::Quaternion::identity();
    if (rightArm && rightArm->transform().childCount() > 0) {
        using engine::Quaternion;
        const Quaternion swung =
            Quaternion::AngleAxis(armRotation, Vector3::right()) * Quaternion::Euler(originalRightArmRotation);
        hand = Quaternion::Euler(swung.eulerAngles() + transform().eulerAngles()) *
               Quaternion::Euler(originalRightLowerArmRotation) * Quaternion::Euler(originalRightHandRotation) *
               gunAnchor->transform().localRotation();
    }
    const engine::Quaternion aim = transform().rotation() * engine::Quaternion::Euler(armRotation, 0, 0);
    made->transform().SetLocalRotation(engine::Quaternion::Inverse(hand) * aim);
    instantiatedGun = made->GetComponent<Gun>();
    if (instantiatedGun) instantiatedGun->owner = this;
    changingWeapon = false;
}

engine::Task SoldierAnimator::DelayedSetGun(engine::Template gun, float timer, bool resetBullets) {
    changingWeapon = true;
    float elapsed = 0;
    do {
        co_await engine::NextFrame();
        elapsed += engine::Time::deltaTime();
    } while (elapsed < timer);
    if (!dyingAnimating) SetGun(gun, resetBullets);
}

}  // namespace kestrune
