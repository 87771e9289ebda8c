/*
 * Runs the pause and death of a classic match and a few short-lived effects. ClassicGame checks
 * the soldier's health each frame: death comes first and is final, while a pause lasts as long as
 * its popup exists. Pausing stops the clock and disables the soldier, and EndPause undoes both.
 * The flash, impact and shell components work on their own objects.
 */
#include "src/classic/ClassicGame.h"

#include <algorithm>

#include "engine/animation/Animator.h"
#include "engine/input/Input.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"
#include "engine/scene/World.h"
#include "src/classic/SoldierController.h"

namespace kestrune {

engine::GameObject* ClassicGame::Spawn(const engine::Template& t) {
    // Without a template nothing is spawned and the cursor stays as it was, so the caller must
    // check for null.
    if (!t) return nullptr;
    engine::GameObject* canvas = engine::GameObject::Find("Canvas");
    engine::GameObject* spawned = gameObject().world().Instantiate(t, canvas ? &canvas->transform() : nullptr);
    if (spawned) spawned->transform().SetLocalPosition({0, 0, 0});
    engine::Cursor::SetLockState(engine::CursorLockMode::None);
    engine::Cursor::SetVisible(true);
    return spawned;
}

void ClassicGame::EndPause() {
    paused = false;
    engine::Time::SetTimeScale(1);
    // A dead soldier stays disabled, which matters when Update ends a pause because he died.
    if (SoldierController* s = soldier.get(); s && s->soldierSetUp.health > 0) {
        s->SetEnabled(true);
        s->hideCursor = true;
    }
}

void ClassicGame::Update() {
    SoldierController* s = soldier.get();
    if (!dead && s && s->soldierSetUp.health <= 0) {
        dead = true;
        // The clock must run again first, since the fall below advances by deltaTime.
        if (paused) EndPause();
        if (popup) engine::Destroy(popup.get());
        popup = Spawn(deathPrefab);
    }
    if (dead) {
        // The view sinks and tips over as the soldier falls.
        deadFor += engine::Time::deltaTime();
        if (engine::GameObject* v = view.get()) {
            const float k = std::clamp(deadFor / 0.9f, 0.0f, 1.0f);
            engine::Vector3 p = v->transform().localPosition();
            p.y = std::max(0.3f, p.y - engine::Time::deltaTime() * 1.6f);
            v->transform().SetLocalPosition(p);
            v->transform().SetLocalEulerAngles({-10 * k, 0, 70 * k});
        }
        return;
    }
    // The popup's disappearance is the signal to resume; nothing calls back into this class.
    if (paused && !popup) EndPause();  // resumed, or on the way to the main menu
    if (!paused && engine::Input::GetKeyDown(engine::KeyCode::Escape)) {
        popup = Spawn(pausePrefab);
        if (popup) {
            paused = true;
            engine::Time::SetTimeScale(0);
            if (s) s->SetEnabled(false);
        }
    }
}

void ClassicGame::OnDestroy() {
    // Leaving for the main menu from the pause must not take a stopped clock along.
    if (paused) engine::Time::SetTimeScale(1);
}

void MuzzleFlash::Start() {
    if (!anim) anim = GetComponent<engine::Animator>();
    for (engine::MeshRenderer* r : GetComponentsInChildren<engine::MeshRenderer>(true)) parts.emplace_back(r);
    // Applies the state at once, so the meshes do not show before the first shot.
    LateUpdate();
}

void MuzzleFlash::LateUpdate() {
    const bool on = anim && anim->GetCurrentAnimatorStateInfo(0).IsTag("flash");
    for (const auto& r : parts)
        if (r && r->enabled() != on) r->SetEnabled(on);
}

void ImpactFade::Update() {
    age += engine::Time::deltaTime();
    // Grows from 1 to 1 + growth over the lifetime; the lower bound avoids dividing by zero.
    const float s = 1 + growth * std::clamp(age / std::max(lifetime, 0.01f), 0.0f, 1.0f);
    transform().SetLocalScale({s, s, s});
    if (age >= lifetime && !gameObject().isDestroying()) engine::Destroy(&gameObject());
}

void ClassicShell::OnCollisionEnter(const engine::Collision&) {
    if (!gameObject().isDestroying()) engine::Destroy(&gameObject());
}

}  // namespace kestrune
