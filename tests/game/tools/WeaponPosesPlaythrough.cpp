// Photographs how soldiers hold each kind of weapon in an offline match: the player's own view of
// the weapon, then a team-mate holding it, seen from the side and from ahead. The pictures are for
// looking at; the program fails only when one cannot be written.
//
//   weapon_poses_playthrough OUT_DIR   (under xvfb-run; exit 77 when no display can be opened)
#include <cstdio>
#include <string>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/math/Random.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Runner.h"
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
#include "tests/game/tools/Playthrough.h"

namespace {

using engine::Vector3;
using kestrune::SoldierAnimator;

struct Shown {
    int id;
    const char* kind;
};
// One weapon of every kind the soldier can hold.
const Shown kShown[] = {{0, "rifle"},   {7, "smg"},   {1, "pistol"},  {9, "shotgun"},
                        {13, "sniper"}, {2, "knife"}, {5, "grenade"}, {16, "mounted"}};

void Place(SoldierAnimator* s, Vector3 at, float yaw) {
    if (s->rb) {
        s->rb->SetPosition(at);
        s->rb->SetVelocity({});
        s->rb->SetRotation(engine::Quaternion::Euler(0, yaw, 0));
    }
    s->transform().SetPosition(at);
    s->transform().SetRotation(engine::Quaternion::Euler(0, yaw, 0));
}

}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    kestrune::playthrough::UseFreshDataFolder(out);
    kestrune::MyPlayerPrefs::SetInt("gun0Attachment", 0);
    if (!kestrune::playthrough::Prepare(5)) return 77;
    engine::World world;
    kestrune::LaunchOptions options;
    options.offline = true;
    options.bots = 2;
    options.map = 0;
    options.seed = 5;
    std::unique_ptr<engine::Window> window;
    if (const int status = kestrune::playthrough::LaunchInWindow(world, options, window)) return status;
    kestrune::playthrough::ScriptDriver driver(*window, world);

    // Frames: 60 to settle, then 20 per weapon in the player's hands, then 40 per weapon in a
    // team-mate's (side view at 15, view from ahead at 35).
    constexpr int settle = 60, own = 20, mate = 40;
    const int kinds = static_cast<int>(std::size(kShown));
    int frame = 0;
    bool failed = false;
    Vector3 home;
    float homeYaw = 0;
    engine::RunLimits limits;
    limits.frames = settle + kinds * (own + mate) + 5;
    limits.afterFrame = [&] {
        ++frame;
        kestrune::NetworkManager* m = kestrune::FindNetworkManager(world);
        SoldierAnimator* me = m ? m->player.get() : nullptr;
        kestrune::SoldierData* record = m ? m->FindRecord(2) : nullptr;
        SoldierAnimator* buddy = record ? record->player.get() : nullptr;
        if (!me || !buddy) return frame < settle;
        for (SoldierAnimator* s : world.FindObjectsOfType<SoldierAnimator>()) {
            s->stopMovements = true;
            s->immuneTimer = 10;
            s->gunRotation = 0;
        }
        if (frame == settle) {
            home = me->transform().position();
            homeYaw = me->transform().eulerAngles().y;
            // Turned to open floor: nothing within 8 units at chest height.
            engine::Physics::SyncTransforms();
            for (int a = 0; a < 360; a += 10) {
                const Vector3 d = engine::Quaternion::Euler(0, homeYaw + a, 0) * Vector3::forward();
                if (!engine::Physics::Raycast(home + Vector3{0, 1.3f, 0}, d, 8.0f, 1)) {
                    homeYaw += static_cast<float>(a);
                    break;
                }
            }
            // The enemy bot waits far away.
            if (kestrune::SoldierData* enemy = m->FindRecord(1); enemy && enemy->player)
                Place(enemy->player.get(), home + Vector3{0, 0, 60}, 0);
        }
        if (frame < settle) return true;
        Place(me, home, homeYaw);
        const int t = frame - settle;
        const engine::Quaternion facing = engine::Quaternion::Euler(0, homeYaw, 0);
        const Vector3 ahead = facing * Vector3::forward(), side = facing * Vector3::right();
        if (t < kinds * own) {
            const Shown& w = kShown[t / own];
            Place(buddy, home + side * 30.0f, homeYaw);
            if (t % own == 1) me->SetGun(me->weapons[static_cast<std::size_t>(w.id)], true);
            if (t % own == own - 1) {
                const std::string name = std::string("own-") + w.kind + ".png";
                failed |= !kestrune::playthrough::Screenshot(*window, world, out, name.c_str());
            }
            return true;
        }
        const int u = t - kinds * own;
        if (u >= kinds * mate) return false;
        const Shown& w = kShown[u / mate];
        const int step = u % mate;
        if (u == 0) me->SetGun(me->weapons[0], true);
        if (step == 1) buddy->SetGun(buddy->weapons[static_cast<std::size_t>(w.id)], true);
        // Side view: the mate stands 2.2 ahead, facing right; then 2.6 ahead, turned toward the
        // player a little past face-on, so both hands show.
        if (step < 20)
            Place(buddy, home + ahead * 2.2f + Vector3{0, 0, 0}, homeYaw + 90);
        else
            Place(buddy, home + ahead * 2.6f, homeYaw + 180 - 30);
        me->gunRotation = 8;
        if (step == 15 || step == 35) {
            const std::string name = std::string("mate-") + w.kind + (step == 15 ? "-side" : "-ahead") + ".png";
            failed |= !kestrune::playthrough::Screenshot(*window, world, out, name.c_str());
        }
        return true;
    };
    engine::RunLoop(world, driver, limits);
    if (auto* r = world.FindService<engine::Renderer>()) r->SetDevice(nullptr);
    return failed ? 1 : 0;
}
