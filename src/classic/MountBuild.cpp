/*
 * Assembles the jeep, the turret and the turret's shell, and gives them their gameplay values.
 * Both mount builders take the same path: build the model, place its root, add a solid box and a
 * body, hang a larger trigger volume below the root, then attach the controller and hand it the
 * model's nodes. The controller sits on the root beside the body, which is where the child
 * volume's trigger events arrive. The shell is a template, so its objects come into being when it
 * is spawned and not when the turret is built.
 */
#include <memory>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/GeneratedSounds.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/ModelKit.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "src/classic/CarController.h"
#include "src/classic/TurretController.h"
#include "src/models/MountModels.h"
#include "src/vehicles/VehicleCommon.h"
#include "src/weapons/Bullets.h"
#include "src/weapons/SoldierWeaponsManager.h"

// The jeep and the turret as the scenes place them.
namespace kestrune {

namespace {

// The volume that tells a classic soldier he may get in: out of the way of shots and of rays.
void AddInteractionVolume(engine::World& world, engine::Transform& mount, engine::Vector3 centre,
                          engine::Vector3 size) {
    // The volume gets an object of its own because the layer is set per object: on the root it
    // would take the solid hull out of ray casts too, and shots could no longer find the mount.
    engine::GameObject* volume = world.CreateObject("InteractionVolume", &mount);
    volume->SetLayer(engine::Physics::IgnoreRaycastLayerIndex);
    volume->transform().SetLocalPosition(centre);
    auto* box = volume->AddComponent<engine::BoxCollider>();
    box->SetSize(size);
    box->SetIsTrigger(true);
}

// A blast that is only seen and heard: what is left of a jeep or a turret.
engine::Template HarmlessBlast() { return MakeExplosionTemplate(0); }

// The gun kicks back along its barrel on each shot and runs out again.
std::shared_ptr<const engine::AnimatorController> TurretAnimation() {
    // Built on the first call and then shared by every turret. The pointer is to const because a
    // change made for one turret would show on them all; what differs per turret belongs in its
    // Animator's parameters.
    static const std::shared_ptr<const engine::AnimatorController> controller = [] {
        auto c = std::make_shared<engine::AnimatorController>();
        c->name = "Turret";
        c->AddParameter("Fire", engine::AnimatorControllerParameterType::Trigger);
        c->AddParameter("Speed", engine::AnimatorControllerParameterType::Float);
        auto recoil = std::make_shared<engine::AnimationClip>();
        recoil->name = "Recoil";
        recoil->length = 0.25f;
        recoil->evaluate = [](engine::AnimationPose& pose, const engine::AnimationClipContext& ctx) {
            // k climbs from 0 to 1 in the first 0.04 s and falls back over the remaining 0.21 s,
            // which together make the clip's 0.25 s. At 0.02 s it is 0.5, so the slide stands at
            // 0.11; at 0.04 s it reaches the full 0.22; at 0.145 s it is back to 0.5. Change the
            // length and these two spans together.
            const float k = ctx.time < 0.04f ? ctx.time / 0.04f : 1 - (ctx.time - 0.04f) / 0.21f;
            // Past 0.25 s the formula goes negative, which would push the gun out beyond its rest
            // position, so k stops at 0.
            pose.SetLocalPosition("slide", {0, 0, 0.22f * (k < 0 ? 0 : k)});
        };
        engine::AnimatorControllerLayer& layer = c->AddLayer("Base");
        layer.AddState("Idle");
        layer.AddState("Fire", {}, recoil).loop = false;
        layer.AddAnyStateTransition("Fire").AddCondition(engine::AnimatorConditionMode::If, "Fire");
        engine::AnimatorStateTransition& back = layer.AddTransition("Fire", "Idle");
        // The way back has no condition, so the exit time alone triggers it: at 1 the recoil plays
        // through once before Idle takes over.
        back.hasExitTime = true;
        back.exitTime = 1;
        return c;
    }();
    return controller;
}

}  // namespace

// The place and the yaw are set as world values once the model hangs under its parent, so a moved
// or turned parent does not shift the jeep. The nodes copied into carSetUp at the end are
// dereferenced unchecked: the model has to supply camRot, playerSlot and getOutPoint.
CarController* BuildJeep(engine::World& world, engine::Transform* parent, engine::Vector3 position, float yaw) {
    engine::World::BuildScope scope(world);
    JeepModel model = BuildJeepModel(world, parent);
    engine::GameObject* root = model.root;
    root->transform().SetPosition(position);
    root->transform().SetEulerAngles({0, yaw, 0});

    auto* hull = root->AddComponent<engine::BoxCollider>();
    hull->SetSize({1.9f, 1.05f, 4.0f});
    // With a height of 1.05 around 0.55 the box runs from 0.025 to 1.075, so its underside stays
    // just above the root's origin. Raising the height without the centre would sink it into the
    // ground.
    hull->SetCenter({0, 0.55f, -0.05f});
    auto* body = root->AddComponent<engine::Rigidbody>();
    body->mass = 60;
    // Yaw is the one rotation left free by the constraints below; the drag lets a spin from a
    // collision die away.
    body->angularDrag = 2;
    // It never rolls over: only the steering turns it.
    body->constraints = engine::RigidbodyConstraints::FreezeRotationX | engine::RigidbodyConstraints::FreezeRotationZ;
    // Wider than the hull by 1.55 on each side and longer by more than 1 at each end, so a soldier
    // standing next to the solid box is already inside the volume. It starts 0.3 below the root,
    // which leaves room for slightly uneven ground.
    AddInteractionVolume(world, root->transform(), {0, 1.0f, 0}, {5.0f, 2.6f, 6.5f});

    auto* engineSource = root->AddComponent<engine::AudioSource>();
    engineSource->clip = engine::GeneratedSounds::EngineHum();
    engineSource->loop = true;
    engineSource->playOnAwake = false;
    engineSource->spatialBlend = 1;
    engineSource->volume = 0.5f;

    auto* car = root->AddComponent<CarController>();
    car->health = 100;
    car->engineSource = engineSource;
    car->blowUpEffect = HarmlessBlast();
    CarSetUp& s = car->carSetUp;
    // These replace the struct's much slower and more nimble defaults of 1 and 180. At 70 degrees
    // per second a quarter turn takes about 1.3 s at full input.
    s.speed = 9;
    s.turnSpeed = 70;
    s.headRot = 2;
    s.camRot = &model.camRot->gameObject();
    s.camera = model.camera;
    s.playerSlot = &model.playerSlot->gameObject();
    s.getOutPoint = &model.getOutPoint->gameObject();
    s.getOutKey = engine::KeyCode::F;
    return car;
}

engine::Template MakeTurretShellTemplate() {
    // The lambda runs anew for each spawn and captures nothing, so shells share no objects and the
    // template may outlive the turret that holds it.
    return {"TurretShell", [](engine::World& world) {
                engine::World::BuildScope scope(world);
                engine::GameObject* root = world.CreateObject("TurretShell");
                engine::GameObject* tracer =
                    engine::kit::Part(world, &root->transform(), "tracer", engine::PrimitiveType::Capsule, {},
                                      {0.12f, 0.12f, 0.5f}, {1.0f, 0.8f, 0.35f, 1}, {90, 0, 0});
                tracer->GetComponent<engine::MeshRenderer>()->material.unlit = true;  // a glowing tracer
                root->AddComponent<engine::SphereCollider>()->SetRadius(0.08f);
                auto* body = root->AddComponent<engine::Rigidbody>();
                body->mass = 1;
                // Without gravity the shell keeps a straight line, so it goes where the barrel
                // pointed at any distance.
                body->useGravity = false;
                auto* b = root->AddComponent<Bullets>();
                // The blast's damage comes from the same constant that BuildTurret writes into
                // bulletDamage, so the two agree as long as both keep reading it.
                b->particles = MakeExplosionTemplate(kTurretShellDamage);
                b->useExplosion = true;
                b->instantiateParticles = true;
                return root;
            }};
}

TurretController* BuildTurret(engine::World& world, engine::Transform* parent, engine::Vector3 position, float yaw,
                              bool autoFire) {
    engine::World::BuildScope scope(world);
    TurretModel model = BuildTurretModel(world, parent);
    engine::GameObject* root = model.root;
    root->transform().SetPosition(position);
    root->transform().SetEulerAngles({0, yaw, 0});

    // Shots of the classic soldier find the turret by the collider on its own object.
    auto* base = root->AddComponent<engine::BoxCollider>();
    base->SetSize({1.4f, 1.6f, 1.4f});
    base->SetCenter({0, 0.8f, 0});
    // Kinematic, so that its trigger volume reports to this object and nothing pushes it.
    auto* body = root->AddComponent<engine::Rigidbody>();
    body->isKinematic = true;
    body->useGravity = false;
    // Shifted by 0.6 along z, the volume reaches 2.8 on the positive side and 1.6 on the other,
    // while the solid base ends at 0.7 on both.
    AddInteractionVolume(world, root->transform(), {0, 1.0f, 0.6f}, {4.0f, 2.6f, 4.4f});
    root->AddComponent<engine::Animator>()->SetController(TurretAnimation());

    // This source carries no clip: the shot's sound is handed to the controller as fireSound
    // further down.
    auto* fire = root->AddComponent<engine::AudioSource>();
    fire->playOnAwake = false;
    fire->spatialBlend = 1;

    auto* turret = root->AddComponent<TurretController>();
    turret->health = 100;
    turret->autoFire = autoFire;
    turret->shotTime = 2;
    turret->cam = model.cam;
    turret->fireSound = engine::GeneratedSounds::Cannon();
    turret->blowUpEffect = HarmlessBlast();
    WeaponSetUp& s = turret->weaponSetUp;
    s.turnSpeed = 60;
    s.turretRot = 2;
    s.GunHead = &model.head->gameObject();
    s.GunTurret = &model.gun->gameObject();
    s.bullet = MakeTurretShellTemplate();
    s.playerSlot = &model.playerSlot->gameObject();
    s.bulletDamage = kTurretShellDamage;
    s.stopInteractingKey = engine::KeyCode::F;
    return turret;
}

}  // namespace kestrune
