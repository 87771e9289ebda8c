#include <cmath>
#include <memory>

#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/GeneratedSounds.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ModelKit.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "src/models/Layers.h"
#include "src/models/VehicleModels.h"
#include "src/vehicles/ParachuteController.h"
#include "src/vehicles/PlaneController.h"
#include "src/vehicles/VehicleCommon.h"
#include "src/weapons/Bullets.h"
#include "src/weapons/Explosion.h"
#include "src/weapons/SoldierWeaponsManager.h"

namespace kestrune {

namespace {

// A round's puff hurts only near where it lands: the guns fire two rounds thirteen times a second.
constexpr float kPlaneBulletRadius = 2;
// The wreck's blast is the grenade's size; its damage is set by the blow-up itself.
constexpr float kWreckDamage = 999;

// Propeller turns per clip second at "Speed" 1: the state's speed follows the parameter.
constexpr float kPropellerTurns = 5;

void SpinPropeller(engine::AnimationPose& pose, float time) {
    pose.SetLocalEulerAngles("propeller", {0, 0, std::fmod(time * 360 * kPropellerTurns, 360.0f)});
}

std::shared_ptr<const engine::AnimationClip> Clip(std::string name, float length, engine::ProceduralClip f) {
    auto clip = std::make_shared<engine::AnimationClip>();
    clip->name = std::move(name);
    clip->length = length;
    clip->evaluate = std::move(f);
    return clip;
}

// "Speed" spins the propeller; the triggers "barrelRollL" and "barrelRollR" roll the airframe once
// round its own axis in a second and return to level flight.
std::shared_ptr<const engine::AnimatorController> PlaneAnimatorController() {
    static const std::shared_ptr<const engine::AnimatorController> controller = [] {
        using Type = engine::AnimatorControllerParameterType;
        using Mode = engine::AnimatorConditionMode;
        auto c = std::make_shared<engine::AnimatorController>();
        c->name = "Plane";
        c->AddParameter("Speed", Type::Float);
        c->AddParameter("barrelRollL", Type::Trigger);
        c->AddParameter("barrelRollR", Type::Trigger);
        engine::AnimatorControllerLayer& layer = c->AddLayer("Base");
        engine::AnimatorState& fly = layer.AddState(
            "Fly", "fly",
            Clip("Propeller", 1, [](engine::AnimationPose& pose, const engine::AnimationClipContext& ctx) {
                SpinPropeller(pose, ctx.time);
            }));
        fly.speedParameter = "Speed";
        for (int side : {1, -1}) {
            const std::string name = side > 0 ? "BarrelRollL" : "BarrelRollR";
            engine::AnimatorState& roll = layer.AddState(
                name, "trick",
                Clip(name, 1, [side](engine::AnimationPose& pose, const engine::AnimationClipContext& ctx) {
                    const float t = std::fmin(ctx.time, 1.0f);
                    // Eased in and out, a whole turn about the flight axis.
                    const float eased = t * t * (3 - 2 * t);
                    pose.SetLocalEulerAngles("airframe", {0, 0, 360 * eased * static_cast<float>(side)});
                    SpinPropeller(pose, ctx.time * 2);
                }));
            roll.loop = false;
            layer.AddAnyStateTransition(name).AddCondition(Mode::If, side > 0 ? "barrelRollL" : "barrelRollR");
            engine::AnimatorStateTransition& back = layer.AddTransition(name, "Fly");
            back.hasExitTime = true;
            back.exitTime = 1;
        }
        layer.defaultState = "Fly";
        return std::shared_ptr<const engine::AnimatorController>(c);
    }();
    return controller;
}

engine::Template MakeGunImpactTemplate() {
    return {"PlaneBulletImpact", [](engine::World& world) {
                engine::World::BuildScope scope(world);
                engine::GameObject* root = world.CreateObject("PlaneBulletImpact");
                engine::GameObject* puff =
                    engine::kit::Part(world, &root->transform(), "puff", engine::PrimitiveType::Sphere, {0, 0.2f, 0},
                                      {0.7f, 0.6f, 0.7f}, {1, 0.75f, 0.3f, 1});
                puff->GetComponent<engine::MeshRenderer>()->material.unlit = true;
                engine::kit::Part(world, &root->transform(), "dust", engine::PrimitiveType::Sphere, {0, 0.5f, 0},
                                  {1.0f, 0.7f, 1.0f}, {0.45f, 0.4f, 0.35f, 1});
                auto* e = root->AddComponent<Explosion>();
                e->damage = kPlaneBulletDamage;
                e->radius = kPlaneBulletRadius;
                root->AddComponent<DestroyTime>()->timer = 0.35f;
                return root;
            }};
}

}  // namespace

engine::Template MakePlaneBulletTemplate() {
    return {"PlaneBullet", [](engine::World& world) {
                engine::World::BuildScope scope(world);
                engine::GameObject* root = world.CreateObject("PlaneBullet");
                engine::GameObject* tracer =
                    engine::kit::Part(world, &root->transform(), "tracer", engine::PrimitiveType::Capsule, {},
                                      {0.09f, 0.09f, 0.9f}, {1, 0.85f, 0.35f, 1}, {90, 0, 0});
                tracer->GetComponent<engine::MeshRenderer>()->material.unlit = true;
                root->AddComponent<engine::SphereCollider>()->SetRadius(0.08f);
                auto* body = root->AddComponent<engine::Rigidbody>();
                body->mass = 1;
                // Rounds go where the nose points: the pilot aims with the whole plane.
                body->useGravity = false;
                auto* b = root->AddComponent<Bullets>();
                b->particles = MakeGunImpactTemplate();
                b->useExplosion = true;
                return root;
            }};
}

PlaneController* BuildPlane(engine::World& world, engine::Transform* parent, engine::Vector3 position, float yaw,
                            int planeId) {
    engine::World::BuildScope scope(world);
    PlaneModel model = BuildPlaneModel(world, parent);
    engine::GameObject* root = model.root;
    root->transform().SetPosition(position + engine::Vector3{0, kGearDrop, 0});
    root->transform().SetEulerAngles({0, yaw, 0});

    // Fuselage with fin and tail, and the wings; the gear stays out, so the plane rolls on air a
    // little above the ground and a slow take-off never scrapes it.
    auto* fuselage = root->AddComponent<engine::BoxCollider>();
    fuselage->SetSize({1.1f, 1.1f, 7.6f});
    fuselage->SetCenter({0, 0, -0.1f});
    auto* wings = root->AddComponent<engine::BoxCollider>();
    wings->SetSize({9.5f, 0.3f, 1.7f});
    wings->SetCenter({0, -0.2f, 0.6f});
    auto* tail = root->AddComponent<engine::BoxCollider>();
    tail->SetSize({3.4f, 1.4f, 1.0f});
    tail->SetCenter({0, 0.4f, -3.6f});

    auto* body = root->AddComponent<engine::Rigidbody>();
    body->mass = 50;
    body->useGravity = false;
    body->isKinematic = true;
    // A bump below crash speed must not leave the plane drifting or spinning on.
    body->drag = 3;
    body->angularDrag = 6;

    auto* animator = model.airframe->gameObject().AddComponent<engine::Animator>();
    animator->SetController(PlaneAnimatorController());

    auto* engineSource = root->AddComponent<engine::AudioSource>();
    engineSource->clip = engine::GeneratedSounds::PropellerHum();
    engineSource->loop = true;
    engineSource->playOnAwake = false;
    engineSource->spatialBlend = 1;
    engineSource->volume = 0.6f;
    auto* gunSource = root->AddComponent<engine::AudioSource>();
    gunSource->playOnAwake = false;
    gunSource->spatialBlend = 1;
    gunSource->volume = 0.5f;

    auto* plane = root->AddComponent<PlaneController>();
    plane->planeId = planeId;
    plane->planeFlying = engineSource;
    plane->fireSource = gunSource;
    plane->fireSound = engine::GeneratedSounds::Gunshot();
    plane->groundCheckHeight = 3;
    plane->bulletExplosion = true;
    plane->health = plane->maxHealth = 400;
    PlaneSetUp& s = plane->planeSetUp;
    s.minSpeed = 20;
    s.accelerationSpeed = 6;
    s.cam = &model.cam->gameObject();
    if (model.camera) model.camera->cullingMask &= ~(1u << kMapIconLayer);
    s.bullet = MakePlaneBulletTemplate();
    plane->blowUpEffect = MakeExplosionTemplate(kWreckDamage);
    s.playerSlot = &model.playerSlot->gameObject();
    for (engine::Transform* f : model.firePoints) s.firePoints.emplace_back(&f->gameObject());
    s.planeNose = &model.propeller->gameObject();
    s.getOutPoint = &model.getOutPoint->gameObject();
    // The rider of a crash comes down under a parachute; no wreck effect of its own.
    s.parachute = MakeParachuteTemplate();

    // Where a soldier may climb in: around the whole plane down to the ground, out of reach of shots.
    engine::GameObject* detect = world.CreateObject("PlaneDetectio", &root->transform());
    detect->SetLayer(engine::Physics::IgnoreRaycastLayerIndex);
    detect->transform().SetLocalPosition({0, -0.6f, -0.8f});
    auto* volume = detect->AddComponent<engine::BoxCollider>();
    volume->SetSize({13, 4, 15});
    volume->SetIsTrigger(true);
    detect->AddComponent<PlaneDetectio>()->target = plane;
    return plane;
}

}  // namespace kestrune
