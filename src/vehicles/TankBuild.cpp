#include <cmath>
#include <memory>
#include <string>

#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/GeneratedSounds.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/ModelKit.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "src/models/Layers.h"
#include "src/models/VehicleModels.h"
#include "src/vehicles/TankController.h"
#include "src/vehicles/VehicleCommon.h"
#include "src/weapons/Bullets.h"
#include "src/weapons/Explosion.h"
#include "src/weapons/SoldierWeaponsManager.h"

namespace kestrune {

namespace {

// Wheel turns per clip second at "Speed" 1 (a unit per second of track): a road wheel 0.66 across
// rolls once per 2.07 units. A negative "Speed" runs the clip, and the wheels, backwards.
constexpr float kWheelTurnsPerUnit = 1 / 2.07f;

// "Speed" rolls the road wheels: the state's speed follows the parameter, so the wheels turn with
// the measured track speed, backwards when reversing or turning one way.
std::shared_ptr<const engine::AnimatorController> TankAnimatorController() {
    static const std::shared_ptr<const engine::AnimatorController> controller = [] {
        auto c = std::make_shared<engine::AnimatorController>();
        c->name = "Tank";
        c->AddParameter("Speed", engine::AnimatorControllerParameterType::Float);
        auto clip = std::make_shared<engine::AnimationClip>();
        clip->name = "Tracks";
        clip->length = 1;
        clip->evaluate = [](engine::AnimationPose& pose, const engine::AnimationClipContext& ctx) {
            const float angle = std::fmod(ctx.time * 360 * kWheelTurnsPerUnit, 360.0f);
            for (int side = -1; side <= 1; side += 2)
                for (int i = 0; i < kTankWheelsPerSide; ++i) {
                    const std::string bone = TankWheelName(side, i);
                    // About the wheel's own axle: its cylinder's axis.
                    pose.SetLocalRotation(bone, pose.restRotation(bone) * engine::Quaternion::Euler(0, angle, 0));
                }
        };
        engine::AnimatorControllerLayer& layer = c->AddLayer("Base");
        layer.AddState("Drive", "drive", clip).speedParameter = "Speed";
        return std::shared_ptr<const engine::AnimatorController>(c);
    }();
    return controller;
}

}  // namespace

engine::Template MakeTankShellTemplate() {
    return {"TankShell", [](engine::World& world) {
                engine::World::BuildScope scope(world);
                engine::GameObject* root = world.CreateObject("TankShell");
                engine::kit::Part(world, &root->transform(), "shell", engine::PrimitiveType::Capsule, {},
                                  {0.22f, 0.22f, 0.6f}, {0.75f, 0.6f, 0.3f, 1}, {90, 0, 0});
                root->AddComponent<engine::SphereCollider>()->SetRadius(0.15f);
                auto* body = root->AddComponent<engine::Rigidbody>();
                body->mass = 1;
                body->useGravity = false;
                auto* b = root->AddComponent<Bullets>();
                b->particles = MakeExplosionTemplate(kShellDamage);
                b->useExplosion = true;
                return root;
            }};
}

TankController* BuildTank(engine::World& world, engine::Transform* parent, engine::Vector3 position, float yaw,
                          int tankId) {
    engine::World::BuildScope scope(world);
    TankModel model = BuildTankModel(world, parent);
    engine::GameObject* root = model.root;
    root->transform().SetPosition(position);
    root->transform().SetEulerAngles({0, yaw, 0});

    // Hull and tracks as one box, the turret as a second one turning with the head.
    auto* hull = root->AddComponent<engine::BoxCollider>();
    hull->SetSize({3.9f, 1.3f, 6.0f});
    hull->SetCenter({0, 0.85f, 0});
    auto* turretBox = model.head->gameObject().AddComponent<engine::BoxCollider>();
    turretBox->SetSize({2.1f, 0.7f, 3.0f});
    turretBox->SetCenter({0, 0.38f, 0});

    auto* body = root->AddComponent<engine::Rigidbody>();
    body->mass = 100;
    body->angularDrag = 2;
    body->constraints = engine::RigidbodyConstraints::FreezeRotationX | engine::RigidbodyConstraints::FreezeRotationZ;
    root->AddComponent<engine::Animator>()->SetController(TankAnimatorController());

    auto* fire = root->AddComponent<engine::AudioSource>();  // the cannon: the tank object's first source
    fire->playOnAwake = false;
    fire->spatialBlend = 1;
    auto* engineSource = root->AddComponent<engine::AudioSource>();
    engineSource->clip = engine::GeneratedSounds::EngineHum();
    engineSource->loop = true;
    engineSource->playOnAwake = false;
    engineSource->spatialBlend = 1;
    engineSource->volume = 0.6f;

    auto* tank = root->AddComponent<TankController>();
    tank->tankId = tankId;
    tank->fireSound = engine::GeneratedSounds::Cannon();
    tank->tankMovingSource = engineSource;
    TankSetUp& s = tank->tankSetUp;
    s.tankHead = &model.head->gameObject();
    s.tankTurret = &model.turret->gameObject();
    s.bullet = MakeTankShellTemplate();
    tank->blowUpEffect = MakeExplosionTemplate(kShellDamage);
    s.playerSlot = &model.playerSlot->gameObject();
    s.getOutPoint = &model.getOutPoint->gameObject();
    s.Cam = model.cam;
    if (model.cam) model.cam->cullingMask &= ~(1u << kMapIconLayer);
    s.particleBullets = true;
    tank->health = tank->maxHealth = 1000;

    // Where a soldier may climb in: a little wider than the hull, out of reach of shots.
    engine::GameObject* detect = world.CreateObject("TankDetection", &root->transform());
    detect->SetLayer(engine::Physics::IgnoreRaycastLayerIndex);
    detect->transform().SetLocalPosition({0, 1, 0});
    auto* volume = detect->AddComponent<engine::BoxCollider>();
    volume->SetSize({7.5f, 3, 9});
    volume->SetIsTrigger(true);
    detect->AddComponent<TankDetection>()->target = tank;

    // The box a bot's tank senses obstacles with, ahead of the hull (along −Z, the gun's side).
    engine::GameObject* tracer = world.CreateObject("TankBoxTracer", &root->transform());
    tracer->SetLayer(engine::Physics::IgnoreRaycastLayerIndex);
    tracer->transform().SetLocalPosition({0, 1.2f, -5.5f});
    tracer->transform().SetLocalScale({3.6f, 1.4f, 3.0f});  // the bots read the box from its scale
    tank->tankBoxTracer = tracer;
    return tank;
}

}  // namespace kestrune
