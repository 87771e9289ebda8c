// Plays the loadout screen in a window as a player would, with the mouse: opens it on the primary
// weapons, picks the Akm and its red dot sight, switches to the secondary weapons and to the perks
// (that screen in Chinese) with the screen's own buttons, picks a perk, starts the offline match and
// looks at the weapon in the hand, then shoots a bot brought in front of it to see the level-up
// line. Screenshots of every step; the console says what was chosen.
//
//   loadout_playthrough OUT_DIR   (under xvfb-run; exit 77 when no display can be opened)
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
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
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "src/Game.h"
#include "src/LaunchOptions.h"
#include "src/match/NetworkManager.h"
#include "src/profile/BinaryPlayerSave.h"
#include "src/profile/MyPlayerPrefs.h"
#include "src/soldier/SoldierAnimator.h"
#include "src/weapons/Gun.h"
#include "src/weapons/Hitbox.h"
#include "tests/game/tools/Playthrough.h"

namespace {

// The centre of a control on screen: a named object, or the dropdown list entry showing `text`.
std::optional<engine::Vector2> ControlNamed(engine::World& world, const std::string& name) {
    engine::GameObject* o = world.Find(name);
    if (!o) return std::nullopt;
    return engine::RectOf(*o).pixelRect().center();
}
std::optional<engine::Vector2> ListEntry(engine::World& world, const std::string& text) {
    for (engine::Text* t : world.FindObjectsOfType<engine::Text>())
        if (t->text == text && t->gameObject().name == "Item Label" && t->transform().parent())
            return engine::RectOf(t->transform().parent()->gameObject()).pixelRect().center();
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    const std::string data = kestrune::playthrough::UseFreshDataFolder(out);
    // A level-4 player who won a red dot sight for the Akm on the reward wheel.
    kestrune::SaveData profile;
    profile.xpLevel = 4;
    profile.xp = 141;  // right at the threshold: the first kill of the match levels up
    profile.weaponsUnlocked.Add(3, kestrune::ShopWeapon(3, {1}, {}));
    kestrune::BinaryPlayerSave::SaveData(profile);
    kestrune::MyPlayerPrefs::SetString("language", "English");
    if (!kestrune::playthrough::Prepare(5)) return 77;
    engine::World world;
    kestrune::LaunchOptions options;
    options.loadout = true;
    options.bots = 3;
    options.seed = 5;
    std::unique_ptr<engine::Window> window;
    if (const int status = kestrune::playthrough::LaunchInWindow(world, options, window, 3)) return status;
    kestrune::playthrough::ScriptDriver driver(*window, world);
    engine::ScriptedInput& in = driver.script;

    bool failed = false;
    auto shot = [&](const char* name) {
        if (!kestrune::playthrough::Screenshot(*window, world, out, name)) failed = true;
    };
    // Each step: wait some frames, then find where to click (or act), then click there.
    struct Step {
        int wait;
        std::string what;
        std::function<std::optional<engine::Vector2>()> where;
    };
    auto named = [&](std::string n) { return [&world, n] { return ControlNamed(world, n); }; };
    auto entry = [&](std::string t) { return [&world, t] { return ListEntry(world, t); }; };
    auto act = [&](std::function<void()> f) {
        return [f]() -> std::optional<engine::Vector2> {
            f();
            return engine::Vector2{-1, -1};
        };
    };
    auto setting = [](const char* key) { return kestrune::MyPlayerPrefs::GetInt(key); };
    const std::vector<Step> steps = {
        {40, "open the primary weapons", named("PrimaryDropdown")},
        {20, "pick Akm", entry("Akm")},
        {20, "open the attachments", named("AttachmentDropdown")},
        {20, "pick the red dot", entry("Red Dot ")},
        {30, "primary screenshot", act([&] {
             shot("loadout-primary.png");
             std::printf("mainGun %d, gun3Attachment %d\n", setting("mainGun"), setting("gun3Attachment"));
         })},
        {5, "secondary mode", named("SecondaryMode")},
        {40, "secondary screenshot", act([&] {
             shot("loadout-secondary.png");
             kestrune::MyPlayerPrefs::SetString("language", "Chinese");
         })},
        {5, "perk mode", named("PerkMode")},
        {30, "open the perks", named("PerkDropdown")},
        {20, "pick Sleight of hand", entry("快速换弹夹")},
        {30, "perk screenshot", act([&] {
             shot("loadout-perk-chinese.png");
             std::printf("chosenPerk %d\n", setting("chosenPerk"));
             kestrune::MyPlayerPrefs::SetString("language", "English");
         })},
        {5, "back to the primary weapons", named("PrimaryMode")},
        {30, "play", named("PlayButton")},
        {150, "match screenshot", act([&] {
             shot("match.png");
             kestrune::NetworkManager* m = kestrune::FindNetworkManager(world);
             kestrune::Gun* gun = m && m->player ? m->player->instantiatedGun.get() : nullptr;
             std::printf("holding %s (id %d), red dot %s, silencer %s\n", gun ? gun->gunName.c_str() : "nothing",
                         gun ? gun->gunId : -1,
                         gun && gun->redDotAimAnchor && gun->redDotAimAnchor->activeInHierarchy() ? "on" : "off",
                         gun && gun->silencer && gun->silencer->activeInHierarchy() ? "on" : "off");
         })},
    };

    // The nearest enemy stands 6 units ahead; the player looks at its chest and holds the trigger.
    kestrune::SoldierAnimator* target = nullptr;
    int fireFrames = 0;
    auto FireAtABot = [&]() -> bool {
        kestrune::NetworkManager* m = kestrune::FindNetworkManager(world);
        kestrune::SoldierAnimator* me = m ? m->player.get() : nullptr;
        if (!me) return false;
        if (!target) {
            for (kestrune::SoldierAnimator* s : world.FindObjectsOfType<kestrune::SoldierAnimator>())
                if (s != me && s->playerTeam != me->playerTeam) target = s;
            if (!target) return false;
            // A direction with open floor: nothing within 8 units at chest height.
            const engine::Vector3 p = me->transform().position();
            engine::Vector3 open = me->transform().forward();
            engine::Physics::SyncTransforms();
            for (int a = 0; a < 360; a += 10) {
                const engine::Vector3 dir =
                    engine::Quaternion::Euler(0, static_cast<float>(a), 0) * engine::Vector3::forward();
                if (!engine::Physics::Raycast(p + engine::Vector3{0, 1.3f, 0}, dir, 8.0f, 1)) {
                    open = dir;
                    break;
                }
            }
            const engine::Vector3 ahead = p + open * 6.0f;
            if (target->rb) target->rb->SetPosition(ahead);
            target->transform().SetPosition(ahead);
        }
        engine::Vector3 chest = target->transform().position() + engine::Vector3{0, 1.2f, 0};
        for (kestrune::Hitbox* h : target->gameObject().GetComponentsInChildren<kestrune::Hitbox>())
            if (h->isBody) chest = h->transform().position();
        const engine::Vector3 eye =
            me->mainCamAnchor ? me->mainCamAnchor->transform().position() : me->transform().position();
        const engine::Vector3 d = chest - eye;
        const float yaw = std::atan2(d.x, d.z) * 57.29578f;
        if (me->rb) me->rb->SetRotation(engine::Quaternion::Euler(0, yaw, 0));
        me->transform().SetRotation(engine::Quaternion::Euler(0, yaw, 0));
        me->gunRotation = -std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) * 57.29578f;
        target->immuneTimer = 0;
        in.SetMouseButton(0, !target->dying);
        ++fireFrames;
        engine::GameObject* line = world.Find("LevelUpText");
        auto* text = line ? line->GetComponent<engine::Text>() : nullptr;
        if (text && text->enabled()) {
            shot("match-level-up.png");
            std::printf("bot killed (kills %d); HUD: %s; profile level %d\n", me->counters.kills, text->text.c_str(),
                        kestrune::BinaryPlayerSave::LoadData().xpLevel);
            return false;
        }
        if (fireFrames > 600) {
            std::printf(
                "no level-up within 10 s of shooting: target health %.1f, dying %d, shots %d, hits %d, kills %d\n",
                target->health, target->dying, me->counters.shotsFired, me->counters.hits, me->counters.kills);
            failed = true;
            return false;
        }
        return true;
    };

    std::size_t index = 0;
    int frame = 0, stepStart = 0;
    bool pressing = false;
    engine::RunLimits limits;
    limits.frames = 60 * 30;
    limits.afterFrame = [&] {
        ++frame;
        if (pressing) {  // the release that completes the click
            in.SetMouseButton(0, false);
            pressing = false;
            stepStart = frame;
            ++index;
            return true;
        }
        if (index >= steps.size()) return FireAtABot();
        const Step& s = steps[index];
        if (frame - stepStart < s.wait) return true;
        const auto at = s.where();
        if (!at) {
            std::printf("%s: not found on screen\n", s.what.c_str());
            failed = true;
            return false;
        }
        std::printf("%s\n", s.what.c_str());
        if (at->x < 0) {
            stepStart = frame;
            ++index;
            return true;
        }
        in.SetMousePosition(*at);
        in.SetMouseButton(0, true);
        pressing = true;
        return true;
    };
    engine::RunLoop(world, driver, limits);
    if (auto* r = world.FindService<engine::Renderer>()) r->SetDevice(nullptr);
    return failed || index < steps.size() ? 1 : 0;  // every step done, and the level-up seen
}
