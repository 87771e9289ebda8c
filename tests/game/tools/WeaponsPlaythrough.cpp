// Plays the weapons of an offline match in a window as a player would: fires the rifle at a bot
// until it dies, aims down the sights, reloads, swaps to the pistol, the knife and the grenade,
// throws the grenade, then takes the sniper rifle and looks through its scope. Screenshots are
// written at the moments worth looking at; the console says what happened.
//
//   weapons_playthrough OUT_DIR   (under xvfb-run; exit 77 when no display can be opened)
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/log/Log.h"
#include "engine/math/Random.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Runner.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "src/Game.h"
#include "src/LaunchOptions.h"
#include "src/match/NetworkManager.h"
#include "src/profile/MyPlayerPrefs.h"
#include "src/soldier/SoldierAnimator.h"
#include "src/weapons/Gun.h"
#include "src/weapons/Hitbox.h"
#include "tests/game/tools/Playthrough.h"

namespace {

using engine::Vector3;
using kestrune::SoldierAnimator;

// Dying soldiers are passed over, so the result is null once no living enemy is left, and callers
// check for that. The comparison is strict: of two equally near, the one found first is kept.
SoldierAnimator* NearestEnemy(engine::World& world, SoldierAnimator* me) {
    SoldierAnimator* best = nullptr;
    float bestDistance = 1e9f;
    for (SoldierAnimator* s : world.FindObjectsOfType<SoldierAnimator>()) {
        if (s == me || s->playerTeam == me->playerTeam || s->dying) continue;
        const float d = Vector3::Distance(s->transform().position(), me->transform().position());
        if (d < bestDistance) {
            bestDistance = d;
            best = s;
        }
    }
    return best;
}

// Turns the player to look at a point: yaw on the body, pitch in gunRotation (negative is up).
void LookAt(SoldierAnimator* me, Vector3 point) {
    // The angles are taken from the camera anchor; without one the body's origin stands in and the
    // pitch is measured from there.
    const Vector3 eye = me->mainCamAnchor ? me->mainCamAnchor->transform().position() : me->transform().position();
    const Vector3 d = point - eye;
    // Yaw 0 looks along +Z, so a point along +X gives 90 degrees and one along -Z gives 180.
    const float yaw = std::atan2(d.x, d.z) * 57.29578f;
    // A point 0.3 below the eye and 7 away gives about +2.5 degrees, and one as far above it about
    // -2.5.
    const float pitch = -std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) * 57.29578f;
    if (me->rb) me->rb->SetRotation(engine::Quaternion::Euler(0, yaw, 0));
    me->transform().SetRotation(engine::Quaternion::Euler(0, yaw, 0));
    me->gunRotation = pitch;
}

// The first hitbox marked as body gives the aim point, raised by 0.15; a soldier without one is
// aimed at 1.2 above his origin.
Vector3 Chest(SoldierAnimator* s) {
    for (kestrune::Hitbox* h : s->gameObject().GetComponentsInChildren<kestrune::Hitbox>())
        if (h->isBody) return h->transform().position() + Vector3{0, 0.15f, 0};
    return s->transform().position() + Vector3{0, 1.2f, 0};
}

}  // namespace

// After the launch, a callback run once a frame steps through named phases. Each acts at set frame
// counts since its own start and names its successor; the sniper phase ends the run. A missed
// kill, a missing explosion or an unwritten picture sets failed, which becomes exit code 1 without
// cutting the later phases short.
int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    const std::string data = kestrune::playthrough::UseFreshDataFolder(out);
    // Written after the data folder is chosen and before the launch, so the match starts with
    // these weapons.
    kestrune::MyPlayerPrefs::SetInt("mainGun", 0);
    kestrune::MyPlayerPrefs::SetInt("pistol", 4);
    kestrune::MyPlayerPrefs::SetInt("gun0Attachment", 0);
    if (!kestrune::playthrough::Prepare(5)) return 77;
    engine::World world;
    kestrune::LaunchOptions options;
    options.offline = true;
    options.bots = 3;
    options.map = 0;
    options.seed = 5;
    options.difficulty = 1;
    std::unique_ptr<engine::Window> window;
    // A status other than 0 becomes the exit code; past this line the window is set and can be
    // dereferenced.
    if (const int status = kestrune::playthrough::LaunchInWindow(world, options, window)) return status;
    kestrune::playthrough::ScriptDriver driver(*window, world);

    int frame = 0;
    std::string phase = "wait";
    int phaseStart = 0;
    SoldierAnimator* target = nullptr;
    // The frame in which an explosion was first seen, or -1 before that.
    int blastSeen = -1;
    bool failed = false;
    auto shot = [&](const char* name) {
        if (!kestrune::playthrough::Screenshot(*window, world, out, name)) failed = true;
    };
    // The phase begins at the present frame, so its first turn in the callback has t equal to 1,
    // which is what the checks for t == 1 rely on.
    auto next = [&](const char* p) {
        phase = p;
        phaseStart = frame;
        std::printf("%.2f s: %s\n", world.time().time, p);
    };
    engine::ScriptedInput& in = driver.script;

    engine::RunLimits limits;
    limits.frames = 60 * 60;
    limits.afterFrame = [&] {
        ++frame;
        kestrune::NetworkManager* m = kestrune::FindNetworkManager(world);
        SoldierAnimator* me = m ? m->player.get() : nullptr;
        // Frames without a player still count, so the opening wait of 100 frames includes the time
        // he takes to appear.
        if (!me) return true;
        // Fetched anew each frame because the phases change weapons; after a swap the new gun is
        // seen from a later frame.
        kestrune::Gun* gun = me->instantiatedGun.get();
        const int t = frame - phaseStart;
        // Everything is let go before the phase acts. A button set in one frame is therefore a
        // click, while a hold has to be set again in each frame, as the fire button and the
        // grenade key are.
        in.ReleaseAll();
        if (phase == "wait") {
            if (t > 100) next("fire at a bot");
        } else if (phase == "fire at a bot") {
            if (!target) {
                // Looked up again on the next frame if there is no enemy yet; once found, the same
                // bot is kept to the end of the phase.
                target = NearestEnemy(world, me);
                // The bot is brought into the open in front of the player, who stands at its spawn.
                if (target) {
                    // A direction with open floor: nothing within 10 units at chest height.
                    Vector3 p = me->transform().position();
                    Vector3 toMiddle = Vector3::forward();
                    // Brings the colliders to where the transforms are now, so the rays below test
                    // the present scene.
                    engine::Physics::SyncTransforms();
                    // Tries 36 directions and takes the first clear one; if none is clear,
                    // toMiddle stays at forward. The ray's 10 units leave 3 to spare behind the
                    // bot, who is put 7 away.
                    for (int a = 0; a < 360; a += 10) {
                        const Vector3 d = engine::Quaternion::Euler(0, static_cast<float>(a), 0) * Vector3::forward();
                        if (!engine::Physics::Raycast(p + Vector3{0, 1.3f, 0}, d, 10.0f, 1)) {
                            toMiddle = d;
                            break;
                        }
                    }
                    const Vector3 ahead = p + toMiddle * 7.0f;
                    // The others stand aside, off the line of fire.
                    float side = 3;
                    for (SoldierAnimator* other : world.FindObjectsOfType<SoldierAnimator>()) {
                        if (other == me || other == target) continue;
                        // With toMiddle along +Z the cross product is -X, so the first bystander
                        // stands at (-3, 0, 2) from the player and the next at (-5, 0, 2), which
                        // keeps them from overlapping.
                        const Vector3 aside = p + Vector3::Cross(toMiddle, Vector3::up()) * side + toMiddle * 2.0f;
                        side += 2;
                        if (other->rb) other->rb->SetPosition(aside);
                        other->transform().SetPosition(aside);
                    }
                    // Bots fight back; held still, they leave the player alive for the weapons still to show.
                    for (SoldierAnimator* other : world.FindObjectsOfType<SoldierAnimator>())
                        if (other != me) other->stopMovements = true;
                    if (target->rb) target->rb->SetPosition(ahead);
                    target->transform().SetPosition(ahead);
                }
            }
            if (target) {
                // Aimed again each frame, so a yaw or pitch changed since the last one does not
                // spoil the next shot.
                LookAt(me, Chest(target));
                // Cleared each frame, since a bot that is still immune would not die from the
                // hits.
                target->immuneTimer = 0;
                // The trigger stays up for the first five frames, which gives the moved bot and
                // the new aim time to take effect.
                in.SetMouseButton(0, t > 5);
                if (t == 12) shot("rifle-firing.png");
                if (t % 60 == 0) {
                    const Vector3 a = me->transform().position(), b = target->transform().position();
                    std::printf("target %d at %.1f %.1f %.1f, me at %.1f %.1f %.1f, health %.1f, hits %d\n",
                                target->playerId, b.x, b.y, b.z, a.x, a.y, a.z, target->health, me->counters.hits);
                }
            }
            if (target && target->dying) {
                std::printf("bot %d killed; kills %d, shots %d, hits %d\n", target->playerId, me->counters.kills,
                            me->counters.shotsFired, me->counters.hits);
                next("aim");
            }
            // 600 frames at 60 a second. The run is marked as failed but goes on, so the other
            // weapons are still photographed.
            if (t > 600) {
                std::puts("no kill within 10 s");
                failed = true;
                next("aim");
            }
        } else if (phase == "aim") {
            if (t == 1) in.SetMouseButton(1, true);
            if (t == 10) std::printf("scoreboard:\n%s\n", kestrune::ScoreboardText(world).c_str());
            if (t == 40) shot("aimed.png");
            if (t == 45) in.SetMouseButton(1, true);  // aim out again
            if (t == 70) next("reload");
        } else if (phase == "reload") {
            if (t == 1 && gun) std::printf("before reload %d/ %d\n", gun->magBullets, gun->totalBullets);
            if (t == 2) in.Press(engine::KeyCode::R);
            if (t == 20) shot("reloading.png");
            // R goes down at 2; looking before frame 6 could take a reload that has not begun for
            // one that is over.
            if (t > 5 && !me->reloading) {
                if (gun) std::printf("after reload %d/ %d\n", gun->magBullets, gun->totalBullets);
                next("pistol");
            }
        } else if (phase == "pistol") {
            if (t == 1) in.Press(engine::KeyCode::Alpha2);
            if (t == 20) {
                std::printf("holding %s\n", gun ? gun->gunName.c_str() : "nothing");
                shot("pistol.png");
                next("knife");
            }
        } else if (phase == "knife") {
            if (t == 1) in.Press(engine::KeyCode::V);
            if (t == 20) {
                std::printf("holding %s\n", gun ? gun->gunName.c_str() : "nothing");
                shot("knife.png");
                next("grenade");
            }
        } else if (phase == "grenade") {
            // Cooked for a second in the hand, thrown at the bots, then watched.
            if (t < 70) in.Press(engine::KeyCode::G);
            // The key has been held since the first frame and is let go at 70, so the grenade is
            // still in the hand here.
            if (t == 30) {
                std::printf("holding %s\n", gun ? gun->gunName.c_str() : "nothing");
                shot("grenade.png");
            }
            if (t == 72) {
                // Looking down a little, so the blast is in view.
                me->gunRotation = 12;
            }
            // A few frames into the blast, when the fireball has swollen.
            if (world.Find("Explosion") && blastSeen < 0) blastSeen = frame;
            // Counted from the first sighting and not from the phase's start, so the picture does
            // not depend on how long the fuse burns.
            if (blastSeen >= 0 && frame - blastSeen == 12) {
                shot("explosion.png");
                next("sniper");
            }
            // Throw, fuse and picture have to fit into these 400 frames.
            if (t > 400) {
                std::puts("no explosion seen");
                failed = true;
                next("sniper");
            }
        } else if (phase == "sniper") {
            // By now the grenade should have given way to the primary weapon; the console shows
            // whether it did before the sniper rifle is put in its place.
            if (t == 60) {
                std::printf("primary back: %s\n", gun ? gun->gunName.c_str() : "nothing");
                me->SetGun(me->weapons[13], true);
            }
            if (t == 70) {
                // With no enemy left alive the view stays where it is, and the scope is still
                // photographed.
                if (SoldierAnimator* e = NearestEnemy(world, me)) LookAt(me, Chest(e));
                in.SetMouseButton(1, true);
            }
            if (t == 120) {
                std::printf("holding %s, aiming %d, fov %.2f\n", gun ? gun->gunName.c_str() : "nothing", me->aiming,
                            me->mainCam ? me->mainCam->GetComponent<engine::Camera>()->fieldOfView : 0.0f);
                shot("scope.png");
                return false;
            }
        }
        return true;
    };
    engine::RunLoop(world, driver, limits);
    // Repeats the log lines that contain this word; they do not change the exit code.
    for (const std::string& line : engine::Log::Lines())
        if (line.find("thrown") != std::string::npos) std::printf("console: %s\n", line.c_str());
    // The window is declared after the world and so is destroyed first; the renderer lets go of
    // its device while the window still exists.
    if (auto* r = world.FindService<engine::Renderer>()) r->SetDevice(nullptr);
    return failed ? 1 : 0;
}
