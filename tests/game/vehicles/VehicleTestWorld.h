#pragma once

#include <vector>

#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "src/models/VehicleModels.h"
#include "src/vehicles/PlaneController.h"
#include "src/vehicles/TankController.h"
#include "src/weapons/Bullets.h"
#include "src/weapons/Explosion.h"
#include "tests/game/soldier/SoldierTestWorld.h"

namespace kestrune::test {

// The soldier world with vehicles from the real build on its map, and what the vehicle tests do
// with them: a key or click for one frame, the local player at a vehicle's get-out point, and the
// shots and blasts in the world.
class VehicleTestWorld : public SoldierTestWorld {
public:
    // A tank or a plane parked at `at` facing +Z, on the map under the number the wire gives it.
    TankController* AddTank(engine::Vector3 at) {
        TankController* t = BuildTank(world, nullptr, at, 0, 0);
        map->tanks.emplace_back(t);
        return t;
    }
    PlaneController* AddPlane(engine::Vector3 at) {
        PlaneController* p = BuildPlane(world, nullptr, at, 0, 0);
        map->airplanes.emplace_back(p);
        return p;
    }

    void Tap(engine::KeyCode k) {
        input.Press(k);
        Step();
        input.Release(k);
        Step();
    }
    void Click() {
        input.SetMouseButton(0, true);
        Step();
        input.SetMouseButton(0, false);
        Step();
    }
    // The local player, standing at a get-out point (inside the vehicle's detection volume).
    SoldierAnimator* PlayerAt(const engine::Ref<engine::GameObject>& getOutPoint) {
        SoldierAnimator* s = LocalPlayer();
        s->transform().SetPosition(getOutPoint->transform().position());
        Step(2);
        return s;
    }
    // Shells and rounds in flight.
    int Shots() const { return static_cast<int>(world.FindObjectsOfType<Bullets>().size()); }
    Explosion* AnyExplosion() const {
        auto all = world.FindObjectsOfType<Explosion>();
        return all.empty() ? nullptr : all.front();
    }
    // The explosion of `damage` (a wreck's blast is 999).
    Explosion* Blast(float damage) const {
        for (Explosion* e : world.FindObjectsOfType<Explosion>())
            if (e->damage == damage) return e;
        return nullptr;
    }
    // A collision with `other`, as the physics would report a touch.
    engine::Collision TouchOf(engine::GameObject& other) const {
        engine::Collision c;
        c.gameObject = &other;
        c.collider = other.GetComponent<engine::Collider>();
        return c;
    }
};

}  // namespace kestrune::test
