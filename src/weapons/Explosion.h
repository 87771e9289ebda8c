#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace kestrune {

class MatchContext;
class SoldierAnimator;

// Area damage of grenades, shells and vehicle blow-ups, dealt once when the effect starts.
class Explosion final : public engine::Component {
public:
    float damage = 100;
    engine::Ref<SoldierAnimator> owner;
    int sender = 0;
    float radius = 8.2f;

    void Start() override;

    // Damage at `distance` from the centre: linear, reaching zero at 12.7 (beyond the radius).
    static float LossAt(float damage, float distance) { return damage * (12.7f - distance) * 0.035f; }

private:
    static void CreditKill(MatchContext& m, SoldierAnimator& credited, int score);
    void NoteBlastOn(SoldierAnimator& victim, const SoldierAnimator* credited, MatchContext* m) const;
};

// The look of a blast over its short life: the fireball swells and cools to smoke. Visual only.
class BlastGrowth final : public engine::Component {
public:
    float age = 0;
    void Update() override;
};

// Destroys its object `timer` seconds after its start, counted frame by frame.
class DestroyTime final : public engine::Component {
public:
    float timer = 2;

    void Start() override;
    engine::Task DestroyTimer(float time);
};

// Asks the engine to destroy its object `delay` seconds after its start.
class TimedDestruction final : public engine::Component {
public:
    float delay = 30;

    void Start() override;
};

// Small maths shared by the weapons and vehicles.
struct StaticHelperClass {
    // The linear map of value from from1 … to1 onto from2 … to2, not clamped; to1 must differ from from1.
    static float Remap(float value, float from1, float to1, float from2, float to2) {
        return (value - from1) / (to1 - from1) * (to2 - from2) + from2;
    }
};

}  // namespace kestrune
