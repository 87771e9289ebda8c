/*
 * Drives a popup through its three ways out: changing scene, resuming the match and following a
 * link. The fixture loads scene 1, a small match whose manager and chat field the popup acts on,
 * and each test spawns its own popup there. Scene changes and closing are checked after a world
 * step. The settings are reset before and after each test, so the advert count starts afresh.
 */
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/InputField.h"
#include "src/frontend/Popup.h"
#include "src/match/NetworkManager.h"
#include "src/profile/MyPlayerPrefs.h"
#include "tests/game/match/TestSettings.h"

namespace kestrune {
namespace {

class PopupWindow : public ::testing::Test {
protected:
    engine::World world;
    std::map<int, int> loads;
    NetworkManager* nm = nullptr;

    void SetUp() override {
        testing::ResetTestSettings();
        // Scene 1 is a bare online match (no soldier): the manager and its chat field.
        for (int index : {0, 1})
            world.RegisterScene(index, "Scene " + std::to_string(index), [this, index](engine::World& w) {
                ++loads[index];
                if (index != 1) return;
                engine::World::BuildScope scope(w);
                nm = w.CreateObject("NetworkMaster")->AddComponent<NetworkManager>();
                nm->Hud().chatInput = w.CreateObject("ChatInput")->AddComponent<engine::InputField>();
            });
        ASSERT_TRUE(world.LoadSceneNow(1));
        world.Step(0.02f);
    }
    void TearDown() override { testing::ResetTestSettings(); }

    Popup* Spawn(bool isDisconnect = false) {
        engine::World::BuildScope scope(world);
        auto* popup = world.CreateObject("Popup")->AddComponent<Popup>();
        popup->isDisconnect = isDisconnect;
        return popup;
    }
};

TEST_F(PopupWindow, LeavingTwiceCountsTwoAdvertChances) {
    Popup* popup = Spawn();
    world.Step(0.02f);
    popup->ChangeScene();
    world.Step(0.02f);
    EXPECT_EQ(world.activeSceneIndex(), 0);
    // Without an argument ChangeScene went to scene 0; this popup, made in scene 0, names scene 1.
    // Each departure adds one to playAdsTimer, hence 2 below.
    Spawn()->ChangeScene(1);
    world.Step(0.02f);
    EXPECT_EQ(world.activeSceneIndex(), 1);
    EXPECT_EQ(MyPlayerPrefs::GetInt("playAdsTimer"), 2);
}

TEST_F(PopupWindow, ResumeClosesThePopupAndGivesTheMatchBack) {
    nm->paused = true;
    nm->Hud().chatInput->ActivateInputField();
    world.Step(0.02f);
    ASSERT_TRUE(nm->Hud().chatInput->isFocused());
    // A Ref, not a plain pointer: the last check asks whether the popup still exists, and a plain
    // pointer would stay non-null after it was destroyed.
    engine::Ref<Popup> popup = Spawn();
    world.Step(0.02f);
    EXPECT_EQ(engine::Cursor::lockState(), engine::CursorLockMode::None);  // a popup frees the pointer
    popup->ResumeGame();
    world.Step(0.02f);
    EXPECT_FALSE(nm->paused);
    EXPECT_FALSE(nm->Hud().chatInput->isFocused());
    EXPECT_EQ(engine::Cursor::lockState(), engine::CursorLockMode::Locked);
    EXPECT_FALSE(popup);
}

TEST_F(PopupWindow, GoToLinkOpensOnlyWebAddresses) {
    std::vector<std::string> opened;
    // The opener records instead of launching a browser. It holds a reference to the local vector,
    // so Reset must run before the test returns.
    engine::Platform::SetURLOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    Popup* popup = Spawn();
    for (const char* link : {"https://example.org/news", "file:///etc/passwd", "javascript:alert(1)"}) {
        popup->embedLink = link;
        popup->GoToLink();
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/news"}));
    engine::Platform::Reset();
}

}  // namespace
}  // namespace kestrune
