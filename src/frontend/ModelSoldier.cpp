#include "src/frontend/ModelSoldier.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"

namespace kestrune {

namespace {
constexpr float pitch = -7;
constexpr float startTurn = 12.25f;
constexpr float dragLimit = 2.5f;
constexpr float dragDegrees = -7;
}  // namespace

void ModelSoldier::Start() {
    UpdateSkinAndWeapon();
    transform().Rotate(engine::Vector3{0, startTurn, 0});
    const float yaw = transform().eulerAngles().y;
    transform().SetEulerAngles({pitch, yaw, 0});
}

void ModelSoldier::UpdateSkinAndWeapon() {
    if (soldierCountry == 0 || soldierCountry == 1) {
        const bool american = soldierCountry == 1;
        meshRoot = american ? americanRootbone : russianRootbone;
        headParent = american ? americanHeadParent : russianHeadParent;
        if (russianRootbone) russianRootbone->SetActive(!american);
        if (americanRootbone) americanRootbone->SetActive(american);
    }
}

void ModelSoldier::Update() {
    const float m = std::clamp(engine::Input::GetAxis("Mouse X"), -dragLimit, dragLimit);
    if (deltaMouseDown) {
        transform().Rotate(engine::Vector3{0, dragDegrees * m, 0});
        transform().SetEulerAngles({pitch, transform().eulerAngles().y, 0});
    }
    headRotation += engine::Time::deltaTime() / 1.5f;
    if (headParent) headParent->Rotate(engine::Vector3{0, std::cos(headRotation - 1.5f) / 15.0f, 0.00000001f});
    deltaMouseDown = engine::Input::GetMouseButton(0);
}

}  // namespace kestrune
