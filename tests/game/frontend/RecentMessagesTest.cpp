#include <gtest/gtest.h>

#include <memory>

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIBuilders.h"
#include "src/assets/AssetFile.h"
#include "src/frontend/Popup.h"
#include "src/match/RecentMessages.h"
#include "src/profile/MyPlayerPrefs.h"
#include "src/profile/PlayerDatas.h"
#include "src/scenes/PopupAsset.h"
#include "tests/game/profile/ProfileTestSupport.h"

namespace kestrune {
namespace {

// The notice's red dot and popup, fed the web service's replies directly (the fetch itself runs
// against the real server in the online tests).
class Notices : public testing::ProfileFolders {
protected:
    std::unique_ptr<engine::World> world;
    RecentMessages* notices = nullptr;

    void TearDown() override {
        world.reset();
        ProfileFolders::TearDown();
    }

    // A fresh menu visit in `language`; the world is never stepped, so no request goes out.
    void Visit(const char* language) {
        MyPlayerPrefs::SetString("language", language);
        world.reset();
        world = std::make_unique<engine::World>();
        engine::World::BuildScope scope(*world);
        engine::ui::MakeCanvas(*world, "Canvas");
        engine::GameObject* holder = world->CreateObject("Notices");
        auto* datas = holder->AddComponent<PlayerDatas>();
        notices = holder->AddComponent<RecentMessages>();
        notices->localData = datas;
        notices->language = language;
        notices->RedDotImage =
            &engine::ui::MakeImage(holder->transform(), "Dot", engine::ui::Layout::Fill(), {1, 0, 0, 1})->gameObject();
        notices->RedDotImage->SetActive(false);
        auto specs = LoadPopupAsset(AssetPath("ui/popups.json"));
        ASSERT_TRUE(specs) << specs.error;
        for (const PopupSpec& spec : *specs.value)
            if (spec.role == "message") notices->popupMsgPrefab = MakePopupTemplate(spec);
    }
    bool Dot() const { return notices->RedDotImage->activeSelf(); }
};

TEST_F(Notices, TheDotShowsUntilTheNoticeIsOpenedOnceInItsLanguage) {
    Visit("English");
    notices->ReceiveNotice("\"Double coins this weekend\"");
    EXPECT_TRUE(notices->messageReady);
    EXPECT_EQ(notices->displayedMessage, "Double coins this weekend");
    EXPECT_TRUE(Dot());
    notices->ShowMessage();
    EXPECT_FALSE(Dot());
    EXPECT_EQ(MyPlayerPrefs::GetString("messages_english"), "Double coins this weekend");
    engine::GameObject* popup = engine::GameObject::Find("MessagePopup");
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetComponent<Popup>()->optionalText1->text, "Double coins this weekend");

    // The same notice again: no dot. A changed text: the dot again.
    Visit("English");
    notices->ReceiveNotice("\"Double coins this weekend\"");
    EXPECT_FALSE(Dot());
    Visit("English");
    notices->ReceiveNotice("\"Double coins this weekend!\"");
    EXPECT_TRUE(Dot());

    // The Chinese notice is compared with the Chinese one read, which the player has not opened.
    Visit("Chinese");
    notices->ReceiveNotice("\"Double coins this weekend\"");
    EXPECT_TRUE(Dot());
    notices->ShowMessage();
    EXPECT_EQ(MyPlayerPrefs::GetString("messages_chinese"), "Double coins this weekend");
    EXPECT_EQ(MyPlayerPrefs::GetString("messages_english"), "Double coins this weekend");
}

TEST_F(Notices, AReplyTooShortLeavesTheButtonInert) {
    for (const char* body : {"", "x"}) {
        Visit("English");
        notices->ReceiveNotice(body);
        EXPECT_FALSE(notices->messageReady) << '"' << body << '"';
        EXPECT_FALSE(Dot()) << '"' << body << '"';
        notices->ShowMessage();
        EXPECT_EQ(engine::GameObject::Find("MessagePopup"), nullptr) << '"' << body << '"';
        EXPECT_EQ(MyPlayerPrefs::GetString("messages_english"), "") << '"' << body << '"';
    }
    EXPECT_EQ(LinesContaining("woe notice reply too short"), 2);
    // Two characters are an empty notice, which differs from none read only if one was read.
    Visit("English");
    notices->ReceiveNotice("\"\"");
    EXPECT_TRUE(notices->messageReady);
    EXPECT_FALSE(Dot());
}

}  // namespace
}  // namespace kestrune
