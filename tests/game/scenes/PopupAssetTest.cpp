/*
 * Checks the popup definitions from the shipped JSON to a live window. One test loads the asset,
 * builds the window of one spec in a world and clicks its button. The other feeds the parser a
 * small inline JSON and compares the whole error text. The chosen language is stored in
 * MyPlayerPrefs, outside the test, so the first test resets the settings before and after its
 * work.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIBuilders.h"
#include "src/frontend/Popup.h"
#include "src/profile/MyPlayerPrefs.h"
#include "src/scenes/PopupAsset.h"
#include "tests/game/match/TestSettings.h"

namespace kestrune {
namespace {

TEST(PopupAsset, TheMatchPopupsAreAllThereAndSpeakBothLanguages) {
    testing::ResetTestSettings();
    auto specs = LoadPopupAsset(AssetPath("ui/popups.json"));
    ASSERT_TRUE(specs) << specs.error;
    std::set<std::string> roles;
    for (const auto& s : *specs.value) roles.insert(s.role);
    EXPECT_EQ(roles, (std::set<std::string>{"pause", "disconnect", "serverFull", "clientTooOld", "serversTutorial",
                                            "message", "daily"}));

    MyPlayerPrefs::SetString("language", "Chinese");
    engine::World world;
    engine::ui::MakeCanvas(world, "Canvas");
    // The set of roles above ignores order, but this index doesn't: the pause popup has to stay
    // first in the asset.
    const PopupSpec& pause = (*specs.value)[0];
    engine::GameObject* popup = world.Instantiate(MakePopupTemplate(pause));
    world.Step(0.02f);
    EXPECT_EQ(popup->GetComponent<Popup>()->optionalText1->text, "已暂停");
    engine::Transform* resume = popup->transform().Find("Resume");
    ASSERT_NE(resume, nullptr);
    EXPECT_EQ(engine::ui::LabelOf(resume->gameObject())->text, "继续");
    // Taken before the click, since this reference turns false once the window is destroyed, which
    // the raw pointer can't tell.
    engine::Ref<engine::GameObject> alive = popup;
    resume->gameObject().GetComponent<engine::Button>()->onClick.Invoke();
    world.Step(0.02f);
    EXPECT_FALSE(alive);  // resuming closes the window
    testing::ResetTestSettings();
}

TEST(PopupAsset, AnUnknownActionIsNamedWithItsPlace) {
    auto json = nlohmann::json::parse(
        R"({"popups": [{"name": "P", "message": {"en": "Hi"}, "buttons": [{"label": {"en": "Go"}, "action": "fly"}]}]})");
    auto specs = ParsePopupSpecs(json, "popups.json");
    ASSERT_FALSE(specs);
    EXPECT_EQ(specs.error,
              "popups.json: /popups/0/buttons/0/action: unknown action \"fly\" (resume, leave, reload, dismiss, link, "
              "claimDaily, dailyVideo)");
}

}  // namespace
}  // namespace kestrune
