/*
 * Sweeps a vehicle's box once a frame for the colliders it reacts to, raises a flag after a wait
 * in game time, and switches the cursor between locked and free. The sweep compares two lists:
 * found holds this frame's hits, colls holds last frame's as Refs, and what is only in colls has
 * left.
 */
#include "src/vehicles/VehicleCommon.h"

#include "engine/input/Input.h"

#include <algorithm>

#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"

namespace kestrune {

void DetectionVolume::Start() {
    if (auto* box = GetComponent<engine::BoxCollider>()) colSize = box->size() * 0.5f;
    colls.clear();
}

void DetectionVolume::Update() {
    const engine::ColliderFilter wanted = [this](const engine::Collider& c) { return Wants(c); };
    engine::Physics::OverlapBox(transform().position(), colSize, transform().rotation(), engine::Physics::AllLayers,
                                engine::QueryTriggerInteraction::UseGlobal, wanted, found);
    for (engine::Collider* c : found) OnTriggerEnter(*c);
    // A Ref that has gone null since last frame gets no exit call. colls must stay untouched until
    // this loop ends.
    for (const auto& old : colls) {
        engine::Collider* c = old.get();
        if (c && std::find(found.begin(), found.end(), c) == found.end()) OnTriggerExit(*c);
    }
    colls.clear();
    for (engine::Collider* c : found) colls.emplace_back(c);
}

engine::Task SetAfterGameSeconds(float seconds, bool& flag) {
    float t = 0;
    // With seconds at zero or below the loop is skipped, and the flag is set without waiting a
    // frame.
    while (t < seconds) {
        co_await engine::NextFrame();
        t += engine::Time::deltaTime();
    }
    flag = true;
}

void HideCursorUntilEscape(bool& hideCursor) {
    if (hideCursor) {
        engine::Cursor::SetLockState(engine::CursorLockMode::Locked);
        engine::Cursor::SetVisible(false);
        if (engine::Input::GetKeyUp(engine::KeyCode::Escape)) hideCursor = false;
    } else {
        engine::Cursor::SetLockState(engine::CursorLockMode::None);
        engine::Cursor::SetVisible(true);
        if (engine::Input::GetMouseButtonUp(0)) hideCursor = true;
    }
}

}  // namespace kestrune
