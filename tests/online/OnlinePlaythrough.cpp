// One client of an online match in a window, as a player would see it: it joins the server, stands at
// a given spot, looks at the players it was told to look for and takes a screenshot once they have
// all arrived and settled. It checks what the screenshot must show: a name tag over each team-mate
// carrying its name, none over an enemy. Ends by itself (bounded in frames).
//
//   online_playthrough OUT_DIR ADDRESS NAME ALLIANCE X Z NAME...   (under xvfb-run; exit 77 without a display)
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/math/Random.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Runner.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextMesh.h"
#include "engine/render/Window.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "src/Game.h"
#include "src/LaunchOptions.h"
#include "src/match/NetworkManager.h"
#include "src/soldier/SoldierAnimator.h"
#include "tests/game/tools/Playthrough.h"

namespace {

using engine::Vector3;
using kestrune::SoldierAnimator;

// Turns the player to look at a point: yaw on the body, pitch in gunRotation (negative is up).
void LookAt(SoldierAnimator* me, Vector3 point) {
    const Vector3 eye = me->mainCamAnchor ? me->mainCamAnchor->transform().position() : me->transform().position();
    const Vector3 d = point - eye;
    const float yaw = std::atan2(d.x, d.z) * 57.29578f;
    const float pitch = -std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) * 57.29578f;
    if (me->rb) me->rb->SetRotation(engine::Quaternion::Euler(0, yaw, 0));
    me->transform().SetRotation(engine::Quaternion::Euler(0, yaw, 0));
    me->gunRotation = pitch;
}

// The remote soldier of that name, or null.
SoldierAnimator* Remote(kestrune::NetworkManager& m, const std::string& name) {
    for (auto& [id, record] : m.playerInformation)
        if (record.playerName == name && record.player) return record.player.get();
    return nullptr;
}

// What the soldier's tag shows; "-" when it has none.
std::string TagText(SoldierAnimator* s) {
    if (!s->avatar || !s->avatar->activeSelf() || s->avatar->transform().childCount() < 2) return "-";
    auto* text = s->avatar->transform().GetChild(1)->gameObject().GetComponent<engine::TextMesh>();
    return text ? text->text : "-";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 8) {
        std::fputs("usage: online_playthrough OUT_DIR ADDRESS NAME ALLIANCE X Z NAME...\n", stderr);
        return 2;
    }
    const std::string out = argv[1], address = argv[2], name = argv[3];
    const int alliance = std::atoi(argv[4]);
    const Vector3 spot{static_cast<float>(std::atof(argv[5])), 0.05f, static_cast<float>(std::atof(argv[6]))};
    std::vector<std::string> lookFor(argv + 7, argv + argc);
    kestrune::playthrough::UseFreshDataFolder(out + "/" + name);
    if (!kestrune::playthrough::Prepare(3)) return 77;
    engine::World world;
    kestrune::LaunchOptions options;
    options.connect = address;
    options.name = name;
    options.alliance = alliance;
    std::unique_ptr<engine::Window> window;
    if (const int status = kestrune::playthrough::LaunchInWindow(world, options, window)) return status;
    kestrune::playthrough::ScriptDriver driver(*window, world);

    bool failed = true;
    int settled = 0;
    int after = -1;  // frames since the screenshot: the others may still be taking theirs
    const auto start = std::chrono::steady_clock::now();
    long frame = 0;
    engine::RunLimits limits;
    limits.frames = 60 * 40;
    limits.afterFrame = [&] {
        // The server keeps wall-clock time: so does this client.
        std::this_thread::sleep_until(start + std::chrono::microseconds(16667 * ++frame));
        kestrune::NetworkManager* m = kestrune::FindNetworkManager(world);
        SoldierAnimator* me = m ? m->player.get() : nullptr;
        if (!me || m->firstTime) return true;
        if (after >= 0) return ++after < 60 * 4;
        // Standing at the spot, looking at the middle of those it waits for.
        if (me->rb) me->rb->SetPosition(spot);
        me->transform().SetPosition(spot);
        std::vector<SoldierAnimator*> seen;
        Vector3 middle;
        for (const std::string& other : lookFor)
            if (SoldierAnimator* s = Remote(*m, other)) {
                seen.push_back(s);
                middle = middle + s->transform().position();
            }
        if (seen.empty()) return true;
        middle = middle * (1.0f / static_cast<float>(seen.size())) + Vector3{0, 1.4f, 0};
        LookAt(me, middle);
        // Everyone there and stood still for two seconds: the interpolation has settled.
        if (seen.size() < lookFor.size() || ++settled < 120) return true;
        kestrune::playthrough::Screenshot(*window, world, out, (name + ".png").c_str());
        failed = false;
        for (SoldierAnimator* s : seen) {
            const bool mate = s->playerTeam == me->playerTeam;
            const std::string tag = TagText(s);
            const std::string& theirName = m->playerInformation[s->playerId].playerName;
            const Vector3 p = s->transform().position();
            std::printf("%s sees %s (%s) at %.1f %.1f %.1f, tag \"%s\"\n", name.c_str(), theirName.c_str(),
                        mate ? "team-mate" : "enemy", p.x, p.y, p.z, tag.c_str());
            if (tag != (mate ? theirName : "-")) failed = true;
        }
        after = 0;
        return true;
    };
    engine::RunLoop(world, driver, limits);
    if (failed && settled < 120) std::printf("%s: the others never all arrived\n", name.c_str());
    if (auto* r = world.FindService<engine::Renderer>()) r->SetDevice(nullptr);
    return failed ? 1 : 0;
}
