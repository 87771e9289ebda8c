// Plays the classic soldier's mounts in a window as a player would, and the stationary gun of a
// match. "classic": in a small stand-in scene (flat ground, a few crates, a jeep, a manned and an
// auto-fire turret) the classic soldier, an object with only the soldier's data, walks up to the
// jeep, gets in with the key the soldier would press (SortPlayer), drives and gets out with F, mans
// the turret, turns and fires it, then comes down under a parachute. "match": the offline match on
// the first map, the player walking up to the map's stationary gun and away again. Screenshots are
// written at the moments worth looking at; the console says what happened.
//
//   mounts_playthrough OUT_DIR classic|match   (under xvfb-run; exit 77 when no display can be opened)
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/log/Log.h"
#include "engine/math/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/ModelKit.h"
#include "engine/render/Renderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "src/Game.h"
#include "src/LaunchOptions.h"
#include "src/classic/CarController.h"
#include "src/classic/SoldierController.h"
#include "src/classic/TurretController.h"
#include "src/match/Map.h"
#include "src/match/NetworkManager.h"
#include "src/soldier/SoldierAnimator.h"
#include "src/vehicles/ParachuteController.h"
#include "src/vehicles/StationaryGun.h"
#include "src/weapons/Explosion.h"
#include "src/weapons/Gun.h"
#include "tests/game/tools/Playthrough.h"

namespace {

using engine::Color;
using engine::PrimitiveType;
using engine::Quaternion;
using engine::Vector3;
namespace kit = engine::kit;

// The stand-in scene: what the mounts need of a classic scene, and a soldier with his own camera.
struct ClassicStandIn {
    engine::GameObject* soldier = nullptr;
    kestrune::SoldierController* controller = nullptr;
    kestrune::CarController* jeep = nullptr;
    kestrune::TurretController* turret = nullptr;
    kestrune::TurretController* autoTurret = nullptr;
};

// Fills every field of the returned struct, so PlayClassic can follow its pointers without null
// checks. The pointers free nothing and are only usable while the objects in w exist. Positions
// assume a floor whose top is at height 0.
ClassicStandIn BuildStandIn(engine::World& w) {
    ClassicStandIn s;
    engine::GameObject* ground =
        kit::Part(w, nullptr, "Ground", PrimitiveType::Box, {0, -0.5f, 0}, {1, 1, 1}, {0.36f, 0.45f, 0.26f, 1});
    // The unit box becomes a slab 600 by 600 and 1 thick. Centred at height -0.5, its top lies
    // exactly at 0, the height the crates, the wall and the soldier's feet are placed against.
    ground->transform().SetLocalScale({600, 1, 600});
    ground->tag = "Ground";
    ground->AddComponent<engine::BoxCollider>();
    for (int i = 0; i < 6; ++i) {
        // Crates run from x -14 (i = 0) to x 16 (i = 5), with z alternating between -24 and -21. A
        // centre height of 0.6 is half the 1.2 edge, so each one rests on the ground.
        const Vector3 at{-14.0f + i * 6.0f, 0.6f, -24.0f + (i % 2) * 3.0f};
        engine::GameObject* crate =
            kit::Part(w, nullptr, "Crate", PrimitiveType::Box, at, {1.2f, 1.2f, 1.2f}, {0.55f, 0.42f, 0.25f, 1});
        crate->AddComponent<engine::BoxCollider>();
    }
    // A height of 4 centred at 2 puts the foot of the wall on the ground; it spans x -5 to 25.
    engine::GameObject* wall =
        kit::Part(w, nullptr, "Wall", PrimitiveType::Box, {10, 2, -40}, {30, 4, 1}, {0.6f, 0.58f, 0.55f, 1});
    wall->AddComponent<engine::BoxCollider>();

    s.jeep = kestrune::BuildJeep(w, nullptr, {-6, 0.05f, 0}, 20);
    s.turret = kestrune::BuildTurret(w, nullptr, {8, 0, -6}, 0, false);
    s.autoTurret = kestrune::BuildTurret(w, nullptr, {16, 0, -2}, -30, true);
    // Has its place in the scene set-up, ahead of the DropParachute call that PlayClassic makes
    // near the end of its script.
    kestrune::RegisterParachuteTemplate(w);

    s.soldier = w.CreateObject("ClassicSoldier");
    s.soldier->tag = "Player";
    auto* capsule = s.soldier->AddComponent<engine::CapsuleCollider>();
    // Height 1.8 around a centre at 0.9 spans 0 to 1.8, so the object's origin is at the soldier's
    // feet. Put and the landing printout therefore deal in foot positions.
    capsule->SetHeight(1.8f);
    capsule->SetRadius(0.35f);
    capsule->SetCenter({0, 0.9f, 0});
    auto* body = s.soldier->AddComponent<engine::Rigidbody>();
    // Kinematic, so gravity and collisions do not push him; he stays where Put leaves him.
    body->isKinematic = true;
    // The name and the 1.65 height are both relied on by Face, which finds this child by name and
    // subtracts the same height. Change them together.
    engine::GameObject* eye = w.CreateObject("eye", &s.soldier->transform());
    eye->transform().SetLocalPosition({0, 1.65f, 0});
    eye->AddComponent<engine::Camera>()->fieldOfView = 65;
    s.controller = s.soldier->AddComponent<kestrune::SoldierController>();
    s.controller->cameraSetUp.camera = eye;
    return s;
}

void Put(engine::GameObject* o, Vector3 at) {
    // The physics body and the transform are both moved, so that neither pulls the other back to
    // the old spot and code reading the transform in the same frame, such as Face, already sees
    // the new one.
    if (auto* body = o->GetComponent<engine::Rigidbody>()) body->SetPosition(at);
    o->transform().SetPosition(at);
}

// The soldier turned to face `point`: yaw on his body, pitch on his eye.
void Face(engine::GameObject* soldier, Vector3 point) {
    // Measured from the eye, not the feet. For the opening view the feet are at (-1, 0, -5.5) and
    // the point is (-6, 0.85, 0), so d is (-5, -0.8, 5.5), which gives a yaw of about -42 degrees
    // and a pitch of about 6.
    const Vector3 d = point - soldier->transform().position() - Vector3{0, 1.65f, 0};
    const float yaw = std::atan2(d.x, d.z) * 57.29578f;
    // Negated because a positive pitch looks down: a point below the eye has a negative d.y and
    // must give a positive angle.
    const float pitch = -std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) * 57.29578f;
    soldier->transform().SetRotation(Quaternion::Euler(0, yaw, 0));
    // The pitch is local to the eye, on top of the body's yaw, so the capsule stays upright.
    // Without a child of that name only the yaw is applied.
    if (engine::Transform* eye = soldier->transform().Find("eye")) eye->SetLocalEulerAngles({pitch, 0, 0});
}

// What the soldier's interaction key does: the mount his volume offered him takes him aboard.
bool Interact(kestrune::SoldierController* c, engine::GameObject* self) {
    // Changes nothing unless every check passes: the controller must allow interaction, an object
    // must be on offer, and it must carry one of the two mount components. Any other case returns
    // false, which PlayClassic counts as a failure.
    engine::GameObject* mount = c->interactingObject.get();
    if (!c->canInteract || !mount) return false;
    // Car and turret are both held as a ClassicMount, so one SortPlayer call serves either. The
    // turret is looked up only when there is no car component.
    kestrune::ClassicMount* seat = mount->GetComponent<kestrune::CarController>();
    if (!seat) seat = mount->GetComponent<kestrune::TurretController>();
    if (!seat) return false;
    c->interacting = true;
    seat->SortPlayer(*self);
    return true;
}

// Runs the classic script as a chain of named phases, advanced by a callback after each frame. A
// failed check is remembered in failed and the script usually carries on, so later screenshots are
// still taken; the result is 1 if anything failed, else 0.
int PlayClassic(engine::Window& window, engine::World& world, const std::string& out) {
    ClassicStandIn s = BuildStandIn(world);
    kestrune::playthrough::ScriptDriver driver(window, world);
    engine::ScriptedInput& in = driver.script;
    int frame = 0, phaseStart = 0;
    // The phase text is both the console message and the key the branches compare, so a name given
    // to next must match its branch exactly or the script stops advancing.
    std::string phase = "look at the jeep";
    bool failed = false;
    kestrune::ParachuteController* chute = nullptr;
    auto shot = [&](const char* name) {
        if (!kestrune::playthrough::Screenshot(window, world, out, name)) failed = true;
    };
    // Restarts the phase clock at the current frame, so the new phase first runs on the next frame
    // with t equal to 1, never 0.
    auto next = [&](const char* p) {
        phase = p;
        phaseStart = frame;
        std::printf("%.2f s: %s\n", world.time().time, p);
    };
    // Position first, since Face works out its angles from where the soldier stands.
    Put(s.soldier, {-1.0f, 0, -5.5f});
    Face(s.soldier, s.jeep->transform().position() + Vector3{0, 0.8f, 0});

    engine::RunLimits limits;
    // A backstop of 90 seconds. The phases need at most about 3000 frames even when the turret and
    // parachute waits both run out, so the script ends itself well before 5400.
    limits.frames = 60 * 90;
    limits.afterFrame = [&] {
        ++frame;
        const int t = frame - phaseStart;
        // Input is cleared before the branches run, so a key stays down only while a branch
        // presses it again each frame. What is set here is read by the driver at the start of the
        // next frame.
        in.ReleaseAll();
        if (phase == "look at the jeep") {
            if (t == 40) shot("jeep.png");
            if (t == 45) {
                // The jeep's own exit point doubles as the place to board from. The frames up to t
                // == 3 give the jeep's volume time to offer itself before Interact looks for it.
                Put(s.soldier, s.jeep->carSetUp.getOutPoint->transform().position());
                next("get in");
            }
        } else if (phase == "get in") {
            if (t == 3) {
                std::printf("beside the jeep: canInteract %d, offered %s\n", s.controller->canInteract,
                            s.controller->interactingObject ? s.controller->interactingObject->name.c_str() : "none");
                if (!Interact(s.controller, s.soldier)) failed = true;
            }
            if (t == 5) next("drive");
        } else if (phase == "drive") {
            in.Press(engine::KeyCode::W);
            // A is held for t 51 to 109 and the mouse moves during t 61 to 89, so the screenshot
            // at 100 catches the jeep still turning.
            if (t > 50 && t < 110) in.Press(engine::KeyCode::A);
            if (t > 60 && t < 90) in.MoveMouse({-4, 0});
            if (t == 100) shot("jeep-driving.png");
            if (t == 150) {
                const Vector3 p = s.jeep->transform().position();
                std::printf("jeep at %.1f %.1f %.1f, engine %s\n", p.x, p.y, p.z,
                            s.jeep->engineSource->isPlaying() ? "running" : "silent");
                next("get out");
            }
        } else if (phase == "get out") {
            // F is down for two frames and then let go; the check at 10 leaves time for the
            // soldier to be put back on his feet.
            if (t < 3) in.Press(engine::KeyCode::F);
            if (t == 10) {
                std::printf("out of the jeep: riding %d, soldier active %d\n", s.jeep->interactingWith,
                            s.soldier->activeSelf());
                if (s.jeep->interactingWith) failed = true;
                // Standing him on the gunner's slot plays the same part as the exit point did for
                // the jeep: three frames later the turret should be on offer.
                Put(s.soldier, s.turret->weaponSetUp.playerSlot->transform().position());
                next("man the turret");
            }
        } else if (phase == "man the turret") {
            if (t == 3 && !Interact(s.controller, s.soldier)) failed = true;
            // Mouse and D stop by t 25, which leaves the gun 35 frames to settle before the shot
            // at 60.
            if (t > 10 && t < 25) in.MoveMouse({0, 1});  // the gun tilts up a little
            if (t > 10 && t < 20) in.Press(engine::KeyCode::D);
            if (t == 60) in.SetMouseButton(0, true);
            if (t == 63) shot("turret-firing.png");
            // Looked for only after the trigger was pulled, and on every frame, so the picture is
            // taken as soon as an explosion exists.
            if (t > 60 && !world.FindObjectsOfType<kestrune::Explosion>().empty()) {
                shot("turret-impact.png");
                std::printf("shells fired %d; impact seen\n", s.turret->shotsFired);
                next("leave the turret");
            }
            // The trigger is pulled at 60, so 240 frames, or 4 seconds, have passed. The script
            // still goes on to test leaving the turret.
            if (t > 300) {
                std::puts("no impact within 4 s");
                failed = true;
                next("leave the turret");
            }
        } else if (phase == "leave the turret") {
            if (t < 3) in.Press(engine::KeyCode::F);
            if (t == 10) {
                std::printf("off the turret: manning %d; the other one fired %d times by itself\n",
                            s.turret->interactingWith, s.autoTurret->shotsFired);
                if (s.turret->interactingWith) failed = true;
                // Turned now so that the view has 20 frames to follow before the screenshot at 30.
                Face(s.soldier, s.autoTurret->transform().position() + Vector3{0, 1.2f, 0});
            }
            if (t == 30) shot("auto-turret.png");
            if (t == 40) {
                chute = kestrune::DropParachute(world, {2, 30, 10}, 60, s.soldier);
                next("parachute");
            }
        } else if (phase == "parachute") {
            if (t > 20 && t < 60) in.MoveMouse({6, 0});
            if (t > 10) in.Press(engine::KeyCode::W);
            if (t == 150) {
                shot("parachute.png");
                if (chute)
                    std::printf("parachute at height %.1f, Vertical %.2f\n", chute->transform().position().y,
                                chute->vertical);
            }
            // Landing is recognised by the soldier being active with no parent. This is tested
            // from the first frame of the phase, so it relies on DropParachute having attached or
            // hidden him by then.
            if (!s.soldier->transform().parent() && s.soldier->activeSelf()) {
                const Vector3 p = s.soldier->transform().position();
                std::printf("landed at %.1f %.1f %.1f facing %.0f, canMove %d\n", p.x, p.y, p.z,
                            s.soldier->transform().eulerAngles().y, s.controller->canMove);
                next("landed");
            }
            // 2400 frames at 60 a second. Unlike the turret's time-out this ends the run, as the
            // landed phase would have nothing to show.
            if (t > 60 * 40) {
                std::puts("no landing within 40 s");
                failed = true;
                return false;
            }
        } else if (phase == "landed") {
            if (t == 30) {
                // Keeps his heading but levels out the view: the point is at foot height 10 units
                // ahead, 1.65 below the eye, which makes a pitch of about 9 degrees down.
                Face(s.soldier, s.soldier->transform().position() + s.soldier->transform().forward() * 10);
                shot("landed.png");
                return false;
            }
        }
        return true;
    };
    engine::RunLoop(world, driver, limits);
    return failed ? 1 : 0;
}

// Timed by one frame count rather than phases: far from the gun until 200, at it until 400, firing
// until 420, then away until the check at 600. The match must already be loaded in world.
int PlayMatch(engine::Window& window, engine::World& world, const std::string& out) {
    kestrune::playthrough::ScriptDriver driver(window, world);
    int frame = 0;
    bool failed = false;
    auto shot = [&](const char* name) {
        if (!kestrune::playthrough::Screenshot(window, world, out, name)) failed = true;
    };
    engine::RunLimits limits;
    limits.frames = 60 * 20;
    // Set by the frame callback before it calls place, which uses it without a null check.
    kestrune::StationaryGun* gun = nullptr;
    auto place = [&](kestrune::SoldierAnimator* me, float behind) {
        // Steps back along the gun's own forward axis, so a gun at the origin facing +z with
        // behind 4.5 puts the player at (0, 0.05, -4.5), facing the way the gun does.
        const Vector3 at = gun->transform().position() - gun->transform().forward() * behind + Vector3{0, 0.05f, 0};
        if (me->rb) me->rb->SetPosition(at);
        me->transform().SetPosition(at);
        const Vector3 f = gun->transform().forward();
        const float yaw = std::atan2(f.x, f.z) * 57.29578f;
        if (me->rb) me->rb->SetRotation(Quaternion::Euler(0, yaw, 0));
        me->transform().SetRotation(Quaternion::Euler(0, yaw, 0));
        me->gunRotation = 14;  // looking down at the gun a little
    };
    limits.afterFrame = [&] {
        ++frame;
        driver.script.ReleaseAll();
        kestrune::NetworkManager* m = kestrune::FindNetworkManager(world);
        kestrune::SoldierAnimator* me = m ? m->player.get() : nullptr;
        // Waits for the player, the map and its first gun to exist, giving up at frame 300. The
        // frame count runs on meanwhile, so the stages below are not shifted by a late start.
        if (!me || !m->map || m->map->stationaryGuns.empty()) return frame < 300;
        gun = m->map->stationaryGuns[0].get();
        // Repeated each frame so that soldiers who appear later are held too. The player is also
        // stopped, leaving place as what moves him; the others are parked together at one spot,
        // away from the pictures.
        for (kestrune::SoldierAnimator* s : world.FindObjectsOfType<kestrune::SoldierAnimator>()) {
            s->stopMovements = true;
            if (s != me) {
                s->transform().SetPosition({-18, 0.05f, 18});
                if (s->rb) s->rb->SetPosition({-18, 0.05f, 18});
            }
        }
        auto held = [&] { return me->instantiatedGun ? me->instantiatedGun->gunName : std::string("nothing"); };
        if (frame < 200) place(me, 4.5f);
        if (frame == 200) {
            std::printf("4.5 behind the gun, holding %s, user %s\n", held().c_str(), gun->toolsUser ? "me" : "none");
            shot("stationary-gun.png");
        }
        // Within reach of the gun. The 199 frames here give it time to change hands before the
        // check at 400.
        if (frame > 200 && frame < 400) place(me, 0.9f);
        if (frame == 400) {
            std::printf("at the gun, holding %s, user %s, model shown %d\n", held().c_str(),
                        gun->toolsUser ? "me" : "none", gun->transform().GetChild(0)->gameObject().activeSelf());
            // Holding some weapon is not enough: its id must be the stationary gun's, which shows
            // that his own gun was swapped for it.
            if (!me->instantiatedGun || me->instantiatedGun->gunId != kestrune::kStationaryGunWeaponId) failed = true;
            shot("stationary-gun-taken.png");
        }
        // Set again on each of these 19 frames because of the ReleaseAll above; the screenshot at
        // 412 falls inside the burst.
        if (frame > 400 && frame < 420) driver.script.SetMouseButton(0, true);
        if (frame == 412) shot("stationary-gun-firing.png");
        if (frame > 420) place(me, 3.2f);
        if (frame == 600) {
            std::printf("3.2 behind the gun, holding %s, user %s\n", held().c_str(), gun->toolsUser ? "me" : "none");
            // About three seconds after stepping away the gun must have no user, or it did not let
            // him go.
            if (gun->toolsUser) failed = true;
            shot("stationary-gun-left.png");
            return false;
        }
        return true;
    };
    engine::RunLoop(world, driver, limits);
    return failed ? 1 : 0;
}

}  // namespace

// Exit codes: 0 when the chosen script passed, 1 when a check failed or no scene loaded, 77 when
// there is no display or window. Any mode other than match plays the classic script.
int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    const std::string mode = argc > 2 ? argv[2] : "classic";
    // Each mode gets its own data folder, such as out/match/data, so one run does not wipe the
    // other's. Screenshots still go straight into out.
    kestrune::playthrough::UseFreshDataFolder(out + "/" + mode);
    if (!kestrune::playthrough::Prepare(5)) return 77;
    engine::World world;
    if (mode == "match") {
        kestrune::LaunchOptions options;
        options.offline = true;
        options.bots = 1;
        options.map = 0;
        options.seed = 5;
        // Loaded before the window opens, so a scene that fails to load ends the program without
        // showing one.
        if (kestrune::playthrough::Launch(world, options) < 0) return 1;
    }
    auto window = kestrune::playthrough::OpenWindow(world);
    if (!window) return 77;
    const int result = mode == "match" ? PlayMatch(*window, world, out) : PlayClassic(*window, world, out);
    // The window is declared after the world and so destroyed first. The renderer, a service of
    // the world, has to drop its device while the window still exists.
    if (auto* r = world.FindService<engine::Renderer>()) r->SetDevice(nullptr);
    return result;
}
