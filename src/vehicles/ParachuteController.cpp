/*
 * Hangs a rider under a canopy, steers it with the mouse while the rigid body sinks, and sets him
 * down at the first contact with "Ground". SortPlayer parents him to the slot, switches him and
 * his enabled colliders off and remembers those colliders. Update then keeps drag, steering and
 * animation going until OnTriggerEnter undoes the boarding and starts DestroyParachute. The
 * template functions build the object these methods expect, and DropParachute joins spawning and
 * boarding in one call. Once landed is set, neither boarding nor landing happens again.
 */
#include "src/vehicles/ParachuteController.h"

#include <cmath>
#include <memory>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/GeneratedSounds.h"
#include "engine/input/Input.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"
#include "engine/scene/World.h"
#include "src/models/MountModels.h"
#include "src/vehicles/VehicleCommon.h"

namespace kestrune {

using engine::Quaternion;
using engine::Vector3;

namespace {

void SetCameraOn(engine::GameObject* holder, bool on) {
    if (!holder) return;
    if (auto* camera = holder->GetComponent<engine::Camera>()) camera->SetEnabled(on);
}

// A null root contains nothing, so with no rider aboard CollidersEnabled skips no collider on his
// account.
bool InsideOf(const engine::Transform& t, const engine::GameObject* root) {
    return root && (&t == &root->transform() || t.IsChildOf(root->transform()));
}

}  // namespace

void ParachuteController::OnEnable() {
    rBody = GetComponent<engine::Rigidbody>();
    anim = GetComponentInChildren<engine::Animator>(true);
}

void ParachuteController::Update() {
    const float dt = engine::Time::deltaTime();
    // Closes the fraction dt of the gap to the axis each frame, so the canopy leans in gradually:
    // with the axis held at 1 and frames of 0.02 s, vertical goes 0, 0.02, 0.0396.
    vertical = engine::Mathf::Lerp(vertical, engine::Input::GetAxis("Vertical"), dt);
    horizontal = engine::Mathf::Lerp(horizontal, engine::Input::GetAxis("Horizontal"), dt);
    if (anim) {
        anim->SetFloat("Horizontal", horizontal);
        anim->SetFloat("Vertical", vertical);
    }
    OpenParachute();
    LookAround();
}

void ParachuteController::OpenParachute() {
    if (rBody) rBody->drag = parachuteSetUp.windResistance;
}

void ParachuteController::LookAround() {
    // The mouse axis is a movement, not a rate, so no deltaTime is applied: with a turnSpeed of 3,
    // a Mouse X of 2 turns the parachute 6 degrees.
    rotationX = Quaternion::Euler(0, engine::Input::GetAxis("Mouse X") * parachuteSetUp.turnSpeed, 0);
    transform().SetRotation(transform().rotation() * rotationX);
    // Despite its name rotationZ turns about X. It pitches the camera spinner alone, so looking up
    // or down leaves the parachute and its rider level.
    rotationZ = Quaternion::Euler(-(engine::Input::GetAxis("Mouse Y") * parachuteSetUp.turnSpeed), 0, 0);
    if (engine::GameObject* spinner = cameraSetUp.cameraSpinnerX.get())
        spinner->transform().SetLocalRotation(spinner->transform().localRotation() * rotationZ);
}

void ParachuteController::SortPlayer(engine::GameObject& player) {
    // One soldier per parachute, and none once it has landed.
    if (landed || parachuteSetUp.player) return;
    parachuteSetUp.player = &player;
    if (engine::GameObject* slot = parachuteSetUp.playerSlot.get()) {
        player.transform().SetParent(&slot->transform());
        player.transform().SetPosition(slot->transform().position());
    }
    if (auto* rider = player.GetComponent<HeldRider>()) rider->SetHeld(true);
    if (parachuteSetUp.ParachutePlayerModel) parachuteSetUp.ParachutePlayerModel->SetActive(true);
    player.SetActive(false);
    // Whatever keeps him on his feet (his character controller, any body collider) would drag on the
    // parachute: all of his colliders are off while he hangs.
    disabledColliders.clear();
    // The search passes true because the player was switched off just above and his parts would
    // otherwise be missed. Only colliders enabled now are recorded, so one that was already off
    // stays off after the landing.
    for (engine::Collider* c : player.GetComponentsInChildren<engine::Collider>(true))
        if (c->enabled()) {
            c->SetEnabled(false);
            disabledColliders.emplace_back(c);
        }
    SetCameraOn(cameraSetUp.camera.get(), true);
}

void ParachuteController::CollidersEnabled(bool value) {
    const engine::GameObject* rider = parachuteSetUp.player.get();
    // Triggers keep their state so that the landing volume goes on working while the solid
    // colliders are off; switching it off too would leave nothing to report the ground.
    for (engine::Collider* c : gameObject().GetComponentsInChildren<engine::Collider>(true)) {
        // The soldier hanging in the slot is in this tree too; his colliders stay as SortPlayer left them.
        if (c->isTrigger() || InsideOf(c->transform(), rider)) continue;
        c->SetEnabled(value);
    }
}

void ParachuteController::OnTriggerEnter(engine::Collider& other) {
    if (landed || !other.gameObject().CompareTag("Ground")) return;
    landed = true;
    // Started before the rider is looked up, so an empty parachute goes as well. The task waits at
    // least a frame, which leaves time to unparent the rider below before the object is destroyed.
    StartTask(DestroyParachute());
    SetCameraOn(cameraSetUp.camera.get(), false);
    if (parachuteSetUp.ParachutePlayerModel) parachuteSetUp.ParachutePlayerModel->SetActive(false);
    engine::GameObject* player = parachuteSetUp.player.get();
    if (!player) return;
    player->transform().SetParent(nullptr);
    // Upright, facing where the parachute faced.
    const Vector3 f = transform().forward();
    // A forward of (1, 0, 0) gives atan2(1, 0), which is 90 degrees. When forward points almost
    // straight up or down, its x and z are too small to give a heading, so the Euler y is used.
    const float yaw =
        (f.x * f.x + f.z * f.z) > 1e-8f ? std::atan2(f.x, f.z) * engine::Mathf::Rad2Deg : transform().eulerAngles().y;
    player->transform().SetRotation(Quaternion::Euler(0, yaw, 0));
    if (auto* rider = player->GetComponent<HeldRider>()) rider->SetHeld(false);
    for (const auto& ref : disabledColliders)
        if (engine::Collider* c = ref.get()) c->SetEnabled(true);
    disabledColliders.clear();
    player->SetActive(true);
    parachuteSetUp.player = nullptr;
}

void ParachuteController::ControlParachute() {
    if (transform().childCount() == 0) return;
    const Vector3 ahead = transform().GetChild(0)->forward() * (parachuteSetUp.speed * engine::Time::deltaTime());
    if (rBody)
        rBody->MovePosition(rBody->position() + ahead);
    else
        transform().SetPosition(transform().position() + ahead);
}

engine::Task ParachuteController::DestroyParachute() {
    float t = 0;
    // The wait ends on the first frame that brings the sum to 0.2 s: at 0.03 s a frame that is the
    // seventh, at 0.21.
    while (t < 0.2f) {
        co_await engine::NextFrame();
        t += engine::Time::deltaTime();
    }
    engine::Destroy(&gameObject());
}

namespace {

// Steering: the canopy banks into a turn and dips when pulled forward; the soldier swings under it.
std::shared_ptr<const engine::AnimatorController> ParachuteAnimation() {
    // One controller is built on the first call and shared by every parachute. That works because
    // the clip holds no state and reads both parameters from the animator in its context.
    static const std::shared_ptr<const engine::AnimatorController> controller = [] {
        auto c = std::make_shared<engine::AnimatorController>();
        c->name = "Parachute";
        c->AddParameter("Horizontal", engine::AnimatorControllerParameterType::Float);
        c->AddParameter("Vertical", engine::AnimatorControllerParameterType::Float);
        auto clip = std::make_shared<engine::AnimationClip>();
        clip->name = "Glide";
        clip->length = 1;
        clip->evaluate = [](engine::AnimationPose& pose, const engine::AnimationClipContext& ctx) {
            const float h = ctx.animator->GetFloat("Horizontal"), v = ctx.animator->GetFloat("Vertical");
            // With h 1 and v 0.5 the canopy gets 4 and -14 degrees about x and z, the soldier -5
            // and -9: opposite pitch, same bank.
            pose.SetLocalEulerAngles("canopy", {v * 8, 0, -h * 14});
            pose.SetLocalEulerAngles("hangingSoldier", {-v * 10, 0, -h * 9});
        };
        c->AddLayer("Base").AddState("Glide", {}, clip);
        return c;
    }();
    return controller;
}

}  // namespace

engine::Template MakeParachuteTemplate() {
    return {kParachuteTemplate, [](engine::World& world) {
                engine::World::BuildScope scope(world);
                ParachuteModel model = BuildParachuteModel(world);
                engine::GameObject* root = model.root;
                auto* body = root->AddComponent<engine::Rigidbody>();
                body->mass = 90;
                body->drag = 5;
                body->constraints = engine::RigidbodyConstraints::FreezeRotation;
                // The canopy and the hanging body; both off while it falls out of a plane.
                auto* canopy = root->AddComponent<engine::BoxCollider>();
                canopy->SetSize({6.0f, 1.0f, 3.6f});
                canopy->SetCenter({0, 5.2f, 0});
                auto* hanging = root->AddComponent<engine::CapsuleCollider>();
                hanging->SetRadius(0.35f);
                hanging->SetHeight(1.6f);
                hanging->SetCenter({0, 1.0f, 0});
                // Under the feet and lower than the body: the ground reaches it before anything else.
                engine::GameObject* volume = world.CreateObject("landingVolume", &root->transform());
                volume->SetLayer(engine::Physics::IgnoreRaycastLayerIndex);
                auto* feet = volume->AddComponent<engine::BoxCollider>();
                feet->SetSize({1.2f, 0.5f, 1.2f});
                // Being a trigger exempts it from CollidersEnabled, so a parachute dropped with
                // its solid colliders off can still land.
                feet->SetIsTrigger(true);
                root->AddComponent<engine::Animator>()->SetController(ParachuteAnimation());
                // The air over the canopy, heard for as long as it hangs.
                auto* wind = root->AddComponent<engine::AudioSource>();
                wind->clip = engine::GeneratedSounds::Wind();
                wind->loop = true;
                wind->playOnAwake = true;
                wind->spatialBlend = 1;
                wind->volume = 0.6f;

                auto* p = root->AddComponent<ParachuteController>();
                p->cameraSetUp.camera = model.camera;
                p->cameraSetUp.cameraSpinnerX = &model.cameraSpinnerX->gameObject();
                // Equal to the body's drag above, so the first Update does not change the fall. To
                // alter the fall, change this value: OpenParachute writes it over the other each
                // frame.
                p->parachuteSetUp.windResistance = 5;
                p->parachuteSetUp.speed = 4;
                p->parachuteSetUp.turnSpeed = 3;
                p->parachuteSetUp.playerSlot = &model.playerSlot->gameObject();
                p->parachuteSetUp.ParachutePlayerModel = model.hangingSoldier;
                return root;
            }};
}

void RegisterParachuteTemplate(engine::World& world) {
    if (!world.FindTemplate(kParachuteTemplate)) world.RegisterTemplate(MakeParachuteTemplate());
}

ParachuteController* DropParachute(engine::World& world, Vector3 position, float yaw, engine::GameObject* player) {
    const engine::Template* stored = world.FindTemplate(kParachuteTemplate);
    // Built only when the world has no registered template, and kept in a local because the
    // conditional below picks between two existing templates.
    const engine::Template made = stored ? engine::Template{} : MakeParachuteTemplate();
    engine::GameObject* o = world.Instantiate(stored ? *stored : made, position, Quaternion::Euler(0, yaw, 0));
    auto* p = o ? o->GetComponent<ParachuteController>() : nullptr;
    if (p && player) p->SortPlayer(*player);
    return p;
}

}  // namespace kestrune
