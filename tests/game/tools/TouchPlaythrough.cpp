// Plays the phone's controls in a window of a phone's size as a thumb would: on foot with the
// joystick and the fire button held, in a tank with the joystick driving and a shell fired, in a
// plane on Desert with the joystick banking, the look lifting the nose and the guns held, then
// the layout editor before and after two controls are dragged, and the match again with the
// controls where the editor left them. Screenshots are written at each of these moments.
//
//   touch_playthrough OUT_DIR WIDTH HEIGHT [chinese]   (under xvfb-run; exit 77 without a window)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/audio/AudioSystem.h"
#include "engine/math/Random.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Runner.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/RectTransform.h"
#include "src/Game.h"
#include "src/LaunchOptions.h"
#include "src/frontend/SceneIndexes.h"
#include "src/match/Map.h"
#include "src/match/NetworkManager.h"
#include "src/profile/MyPlayerPrefs.h"
#include "src/scenes/MatchScene.h"
#include "src/soldier/SoldierAnimator.h"
#include "src/vehicles/PlaneController.h"
#include "src/vehicles/TankController.h"
#include "tests/game/tools/Playthrough.h"

namespace {

using engine::Vector2;
using engine::Vector3;
using kestrune::SoldierAnimator;

// The centre of a control on screen, or (-1, -1) when the scene has none of that name.
Vector2 CentreOf(engine::World& world, const char* name) {
    engine::GameObject* o = world.Find(name);
    auto* rt = o ? o->GetComponent<engine::RectTransform>() : nullptr;
    if (!rt) return {-1, -1};
    const engine::Rect r = rt->pixelRect();
    return {r.x + r.width / 2, r.y + r.height / 2};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::puts("usage: touch_playthrough OUT_DIR WIDTH HEIGHT");
        return 2;
    }
    const int width = std::atoi(argv[2]), height = std::atoi(argv[3]);
    const bool chinese = argc > 4 && std::string(argv[4]) == "chinese";
    const std::string size = std::to_string(width) + "x" + std::to_string(height) + (chinese ? "-zh" : "");
    const std::string out = std::string(argv[1]) + "/" + size;
    kestrune::playthrough::UseFreshDataFolder(out);
    if (chinese) kestrune::MyPlayerPrefs::SetString("language", "Chinese");
    if (!kestrune::playthrough::Prepare(7)) return 77;
    engine::Platform::SetDeviceType(engine::DeviceType::Handheld);
    engine::World world;
    kestrune::LaunchOptions options;
    options.offline = true;
    options.bots = 1;
    options.map = 0;
    options.seed = 7;
    options.handheld = true;
    engine::WindowOptions wo;
    wo.width = width;
    wo.height = height;
    wo.resizable = false;
    // The window first: the match lays its controls out for the window's size.
    auto window = kestrune::playthrough::OpenWindow(world, wo);
    if (!window) return 77;
    if (kestrune::playthrough::Launch(world, options) < 0) return 1;
    kestrune::playthrough::ScriptDriver driver(*window, world);
    engine::ScriptedInput& in = driver.script;

    int frame = 0, phaseStart = 0;
    std::string phase = "settle";
    bool failed = false;
    auto shot = [&](const std::string& name) {
        if (!kestrune::playthrough::Screenshot(*window, world, out, (name + "-" + size + ".png").c_str()))
            failed = true;
    };
    auto next = [&](const char* p) {
        phase = p;
        phaseStart = frame;
        std::printf("%.2f s: %s\n", world.time().time, p);
    };
    Vector2 dragFrom, dragTo;

    engine::RunLimits limits;
    limits.frames = 60 * 60;
    limits.afterFrame = [&] {
        ++frame;
        const int t = frame - phaseStart;
        kestrune::NetworkManager* m = kestrune::FindNetworkManager(world);
        SoldierAnimator* me = m ? m->player.get() : nullptr;
        const float w = static_cast<float>(width);
        if (phase == "settle") {
            if (t > 90 && me) next("on foot");
        } else if (phase == "on foot") {
            // The joystick pushed up and to the right, the right fire button held.
            const Vector2 stick = CentreOf(world, "Joystick");
            if (t == 1) in.BeginTouch(1, stick);
            if (t == 2) in.MoveTouch(1, {stick.x + w * 0.05f, stick.y + w * 0.09f});
            if (t == 3) in.BeginTouch(2, m->Hud().fireRightPoint);
            if (t == 20) shot("onfoot");
            if (t == 21) {
                in.EndTouch(1);
                in.EndTouch(2);
            }
            if (t == 40) next("to the tank");
        } else if (phase == "to the tank") {
            auto tanks = world.FindObjectsOfType<kestrune::TankController>();
            kestrune::TankController* tank = nullptr;
            for (auto* candidate : tanks)
                if (!candidate->interactingWith) tank = candidate;
            if (t == 1 && tank) {
                const Vector3 at = tank->tankSetUp.getOutPoint->transform().position();
                // Facing the tank, as a player walking up to it would.
                const Vector3 to = tank->transform().position() - at;
                const auto facing = engine::Quaternion::Euler(0, std::atan2(to.x, to.z) * 57.29578f, 0);
                me->rb->SetPosition(at);
                me->rb->SetRotation(facing);
                me->transform().SetPosition(at);
                me->transform().SetRotation(facing);
            }
            if (t == 20) shot("getin");
            if (t == 22) in.BeginTouch(3, CentreOf(world, "GetInButton"));
            if (t == 23) in.EndTouch(3);
            if (t == 30) {
                std::printf("riding: %d\n", me->isVehicle);
                if (!me->isVehicle) failed = true;
                next("tank");
            }
        } else if (phase == "tank") {
            const Vector2 stick = CentreOf(world, "Joystick");
            if (t == 1) in.BeginTouch(1, stick);
            if (t == 2) in.MoveTouch(1, {stick.x + w * 0.03f, stick.y + w * 0.08f});
            if (t == 40) in.BeginTouch(2, m->Hud().fireRightPoint);
            if (t == 48) shot("tank");
            if (t == 50) {
                in.EndTouch(1);
                in.EndTouch(2);
                std::printf("shots %d\n", me->counters.shotsFired);
            }
            if (t == 60) {
                // Desert has planes.
                kestrune::MyPlayerPrefs::SetInt("spMap", 3);
                world.LoadScene(kestrune::matchSceneIndex);
                next("to the plane");
            }
        } else if (phase == "to the plane") {
            kestrune::PlaneController* plane =
                m && m->map && !m->map->airplanes.empty() ? m->map->airplanes[0].get() : nullptr;
            if (t == 90) {
                if (!plane || !me) {
                    std::puts("no plane on Desert");
                    failed = true;
                    return false;
                }
                // Behind the plane, facing it.
                const Vector3 at = plane->planeSetUp.getOutPoint->transform().position();
                const Vector3 to = plane->transform().position() - at;
                const auto facing = engine::Quaternion::Euler(0, std::atan2(to.x, to.z) * 57.29578f, 0);
                me->rb->SetPosition(at);
                me->rb->SetRotation(facing);
                me->transform().SetPosition(at);
                me->transform().SetRotation(facing);
            }
            if (t == 110) shot("plane-getin");
            if (t == 112) in.BeginTouch(3, CentreOf(world, "GetInButton"));
            if (t == 113) in.EndTouch(3);
            if (t == 120) {
                std::printf("in the plane: %d\n", me && me->isPlane);
                if (!me || !me->isPlane) failed = true;
                next("plane");
            }
        } else if (phase == "plane") {
            // The joystick held to the right (a bank), the right thumb swiping up on the look area
            // (the nose up), then holding the right fire button.
            const Vector2 stick = CentreOf(world, "Joystick");
            const float h = static_cast<float>(height);
            if (t == 1) in.BeginTouch(1, stick);
            if (t == 2) in.MoveTouch(1, {stick.x + w * 0.06f, stick.y + w * 0.02f});
            if (t == 10) in.BeginTouch(4, {w * 0.7f, h * 0.2f});
            if (t > 10 && t <= 40) in.MoveTouch(4, {w * 0.7f, h * (0.2f + 0.02f * static_cast<float>(t - 10))});
            if (t == 41) in.EndTouch(4);
            if (t == 45) in.BeginTouch(2, m->Hud().fireRightPoint);
            if (t == 60) shot("plane");
            if (t == 62) {
                in.EndTouch(1);
                in.EndTouch(2);
                std::printf("volleys %d\n", me->counters.shotsFired);
            }
            if (t == 120) shot("plane-flight");
            if (t == 122) {
                kestrune::MyPlayerPrefs::SetInt("spMap", 0);
                world.LoadScene(kestrune::customizeControlsSceneIndex);
                next("editor");
            }
        } else if (phase == "editor") {
            // Drags the right fire button toward the middle and the jump button up.
            if (t == 30) shot("editor-before");
            auto drag = [&](int start, const char* name, Vector2 by) {
                if (t == start) {
                    dragFrom = CentreOf(world, name);
                    dragTo = {dragFrom.x + by.x, dragFrom.y + by.y};
                    in.BeginTouch(0, dragFrom);
                }
                if (t > start && t <= start + 10) {
                    const float k = static_cast<float>(t - start) / 10;
                    in.MoveTouch(0,
                                 {dragFrom.x + (dragTo.x - dragFrom.x) * k, dragFrom.y + (dragTo.y - dragFrom.y) * k});
                }
                if (t == start + 12) {
                    in.EndTouch(0);
                    const Vector2 now = CentreOf(world, name);
                    std::printf("%s dragged to %.0f, %.0f (wanted %.0f, %.0f)\n", name, now.x, now.y, dragTo.x,
                                dragTo.y);
                }
            };
            const float h = static_cast<float>(height);
            drag(40, "FireRight", {-w * 0.12f, h * 0.12f});
            drag(60, "JumpButton", {-w * 0.02f, h * 0.3f});
            if (t == 90) shot("editor-after");
            if (t == 95) {
                world.LoadScene(kestrune::matchSceneIndex);
                next("match again");
            }
        } else if (phase == "match again") {
            if (t == 120) {
                shot("match-after-editor");
                return false;
            }
        }
        return true;
    };
    engine::RunLoop(world, driver, limits);
    if (auto* r = world.FindService<engine::Renderer>()) r->SetDevice(nullptr);
    return failed ? 1 : 0;
}
