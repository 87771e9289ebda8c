/*
 * Opens the game's menu, lobby, settings, server browser, loadout and match scenes in an
 * in-process World and checks what they store, log and draw. A fixture loads the assets before
 * each test; its Open registers the scenes in a new World, loads one and runs its first frame,
 * after which a test works the controls and steps the world by hand. Stored preferences carry over
 * from one Open to the next within a test, so values a scene should start from are written before
 * it is opened. Screen size, device type and audio volume are static engine state, so they are put
 * back after use. The last tests measure whole screens through Visible and ExpectLaidOut.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/audio/AudioListener.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/platform/Adverts.h"
#include "engine/platform/Notifications.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Screen.h"
#include "engine/platform/ShareSheet.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UIBuilders.h"
#include "src/Game.h"
#include "src/LaunchOptions.h"
#include "src/frontend/AdvertPanel.h"
#include "src/frontend/MenuManager.h"
#include "src/frontend/ModelSoldier.h"
#include "src/frontend/Popup.h"
#include "src/frontend/SPLobbyManager.h"
#include "src/frontend/SceneIndexes.h"
#include "src/frontend/ServersSelect.h"
#include "src/frontend/SettingsManager.h"
#include "src/frontend/ShareButton.h"
#include "src/frontend/WeaponsManager.h"
#include "src/profile/MyPlayerPrefs.h"
#include "src/profile/PlayerDatas.h"
#include "src/scenes/LoadoutScene.h"
#include "src/scenes/MapPictures.h"
#include "src/scenes/MatchScene.h"
#include "src/scenes/MenuScene.h"
#include "tests/game/profile/ProfileTestSupport.h"

namespace kestrune {
namespace {

// The main menu and the offline lobby as a plain start builds them from the assets.
class Menus : public testing::ProfileFolders {
protected:
    // Held by the fixture because the scene builders registered in Open keep pointers into both
    // asset sets, so these must outlive the world. Declaring them before it gives the same order
    // when the fixture itself is destroyed.
    MenuAssets assets;
    LoadoutAssets loadout;
    std::unique_ptr<engine::World> world;
    // Both counters start at zero for each test, since gtest builds a new fixture object every
    // time, but they run on across several Opens within one test.
    int reviewRequests = 0;
    int reviewLaunches = 0;

    // The base fixture goes first because the profile folders belong to it. The log is cleared so
    // that the log checks see only lines of the current test. A failed ASSERT here is fatal, and
    // gtest then skips the test body, so the tests may rely on both asset sets being loaded.
    void SetUp() override {
        ProfileFolders::SetUp();
        engine::Log::Clear();
        auto loaded = LoadMenuAssets();
        ASSERT_TRUE(loaded) << loaded.error;
        assets = *loaded.value;
        auto weapons = LoadLoadoutAssets();
        ASSERT_TRUE(weapons) << weapons.error;
        loadout = *weapons.value;
    }
    // Runs in the reverse order of SetUp: the world and its objects go while the base fixture is
    // still set up, then the base cleans up. The window size is put back because several tests
    // change it and others expect 1280 x 720, such as the one that looks for a popup's centre at
    // 640, 360.
    void TearDown() override {
        world.reset();
        engine::Screen::SetSize(1280, 720);
        ProfileFolders::TearDown();
    }
    // Starts the scene with the given index as a new launch would: a new World, with only the
    // stored preferences left from before. Anything found in an earlier world, such as a
    // MenuManager pointer, is dead after this call and has to be looked up again.
    void Open(int index) {
        world = std::make_unique<engine::World>();
        // The builders capture this pointer by value instead of copying the assets. They can run
        // again later, whenever a test changes scene, so the pointer has to stay good for the
        // whole life of the world.
        const MenuAssets* source = &assets;
        world->RegisterScene(mainMenuSceneIndex, "Menu",
                             [source](engine::World& w) { BuildMainMenuScene(w, *source); });
        world->RegisterScene(offlineLobbySceneIndex, "OfflineLobby",
                             [source](engine::World& w) { BuildOfflineLobbyScene(w, *source); });
        world->RegisterScene(settingsSceneIndex, "Settings",
                             [source](engine::World& w) { BuildSettingsScene(w, *source); });
        world->RegisterScene(serverBrowserSceneIndex, "ServerBrowser",
                             [source](engine::World& w) { BuildServerBrowserScene(w, *source); });
        // The match is an empty scene here: the lobby test only needs to see that the change of
        // scene arrives, not to play a match. The HUD test needs the real one and therefore
        // registers its scenes itself.
        world->RegisterScene(matchSceneIndex, "Match", [](engine::World&) {});
        const LoadoutAssets* screen = &loadout;
        world->RegisterScene(loadoutSceneIndex, "Loadout",
                             [screen](engine::World& w) { BuildLoadoutScene(w, *screen); });
        // The menu asks the web service for its notice and the browser for the list: an address
        // nothing listens on, so these tests never meet a server another test started.
        MyPlayerPrefs::SetString("webHost", "127.0.0.1:9");
        for (const char* key : {"serverListHost0", "serverListHost1", "serverListHost2"})
            MyPlayerPrefs::SetString(key, "127.0.0.1:9");
        ASSERT_TRUE(world->LoadSceneNow(index));
        // The review is asked for in Start: replace the service before the first frame.
        if (MenuManager* m = Menu()) {
            // Counts the request and passes it on to the desktop's own service, so the failure
            // path of the menu still runs and writes its log line. The inner function is captured
            // once, when the wrapper is made, and the callback is moved on because the wrapper has
            // no further use for it.
            m->requestReview = [this, inner = DesktopReviewRequest()](ReviewDone done) {
                ++reviewRequests;
                inner(std::move(done));
            };
            m->launchReview = [this] { ++reviewLaunches; };
        }
        // The first frame runs here, so a test sees the scene after Start. What has to happen
        // before Start belongs above this line or before the call to Open.
        world->Step(0.02f);
    }
    // Looks the object up afresh on each call, which keeps it right after a scene has been
    // rebuilt. It gives null where there is no "MenuMaster", and Open depends on that.
    static MenuManager* Menu() {
        engine::GameObject* o = engine::GameObject::Find("MenuMaster");
        return o ? o->GetComponent<MenuManager>() : nullptr;
    }
    // Unlike Menu(), this and Lobby() use the found object without a check, so the matching scene
    // must be the open one.
    static SettingsManager* Settings() { return engine::GameObject::Find("Settings")->GetComponent<SettingsManager>(); }
    static SPLobbyManager* Lobby() { return engine::GameObject::Find("Lobby")->GetComponent<SPLobbyManager>(); }
};

TEST_F(Menus, FirstStartSetsTheStartValuesAndAnEmptyNameLeavesAsPlayer) {
    Open(mainMenuSceneIndex);
    MenuManager* menu = Menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_FLOAT_EQ(MyPlayerPrefs::GetFloat("sensitivity"), 0.35f);
    EXPECT_EQ(MyPlayerPrefs::GetInt("pistol"), 4);
    EXPECT_EQ(MyPlayerPrefs::GetInt("Visits"), 1);
    EXPECT_TRUE(engine::Log::Contains("1_visits"));
    EXPECT_EQ(menu->playerNameInput->text(), "");
    EXPECT_EQ(reviewRequests, 0);

    // The choices are made on the controls and only stored by ToScene. The preferences are read
    // before the next step, which shows that ToScene itself writes them; the new scene is checked
    // after that step.
    menu->allianceDropdown->SetValue(2);
    menu->ToScene(offlineLobbySceneIndex);
    EXPECT_EQ(MyPlayerPrefs::GetString("playerName"), "Player");
    EXPECT_EQ(MyPlayerPrefs::GetInt("alliance"), 2);
    world->Step(0.02f);
    EXPECT_EQ(world->activeSceneIndex(), offlineLobbySceneIndex);
}

TEST_F(Menus, KeepsStoredValuesAndStripsProtocolSeparatorsWithinTheFrame) {
    MyPlayerPrefs::SetFloat("sensitivity", 0.8f);
    MyPlayerPrefs::SetInt("pistol", 10);
    // A stored side of -1 is no valid option, and the menu is expected to replace it with 0, while
    // the valid sensitivity and pistol are left as they are.
    MyPlayerPrefs::SetInt("alliance", -1);
    MyPlayerPrefs::SetString("playerName", "Ann");
    Open(mainMenuSceneIndex);
    MenuManager* menu = Menu();
    EXPECT_FLOAT_EQ(MyPlayerPrefs::GetFloat("sensitivity"), 0.8f);
    EXPECT_EQ(MyPlayerPrefs::GetInt("pistol"), 10);
    EXPECT_EQ(MyPlayerPrefs::GetInt("alliance"), 0);
    EXPECT_EQ(menu->playerNameInput->text(), "Ann");

    // The text is cleaned in the frame after it is set, not when the menu is left: the five
    // separators | = : + & go and the six letters stay in order, giving "abcdef". A name made of
    // separators alone becomes empty.
    menu->playerNameInput->SetText("a|b=c:d+e&f");
    world->Step(0.02f);
    EXPECT_EQ(menu->playerNameInput->text(), "abcdef");
    EXPECT_EQ(StripNameSeparators("|=:+&"), "");
    menu->ToScene(offlineLobbySceneIndex);
    EXPECT_EQ(MyPlayerPrefs::GetString("playerName"), "abcdef");
}

TEST_F(Menus, TheFifteenthStartAsksForAReviewThatThisPlatformCannotGive) {
    // With 14 visits stored, this start is number 15: it logs "15_visits", asks for the review
    // once and then sets the counter to -100. The request is made even though the desktop service
    // cannot fulfil it.
    MyPlayerPrefs::SetInt("Visits", 14);
    Open(mainMenuSceneIndex);
    EXPECT_EQ(MyPlayerPrefs::GetInt("Visits"), -100);
    EXPECT_EQ(reviewRequests, 1);
    EXPECT_EQ(reviewLaunches, 0);  // the request failed: nothing is launched, nothing claims success
    EXPECT_TRUE(engine::Log::Contains("15_visits"));
    EXPECT_TRUE(engine::Log::Contains("asked for review"));
    EXPECT_TRUE(engine::Log::Contains("review not available"));

    // A language switch rebuilds the menu within the same visit.
    Menu()->SetLanguage("Chinese");
    // Two frames pass before the menu is looked at again, and Menu() is called anew because the
    // old MenuManager went with the old scene. The counter must still be -100: -99 would mean that
    // the rebuild had been counted as a visit.
    world->Step(0.02f);
    world->Step(0.02f);
    EXPECT_EQ(MyPlayerPrefs::GetString("language"), "Chinese");
    EXPECT_EQ(MyPlayerPrefs::GetInt("Visits"), -100);
    // rfind with start position 0 can only match at the very beginning, so this checks that the
    // text starts with the Chinese word for level, whatever number follows. The same idiom is used
    // for the web address and the share text below.
    EXPECT_EQ(Menu()->levelText->text.rfind("等级 ", 0), 0u) << Menu()->levelText->text;
}

TEST_F(Menus, LevelBarAndLineFollowTheProfile) {
    Open(mainMenuSceneIndex);
    MenuManager* menu = Menu();
    // The values are written straight into the profile held in memory, and one step is enough for
    // the menu to follow. The bar's width is the share of the level done, 12 / 59 = 0.2034, and
    // only x is scaled; y stays 1.
    menu->localStorage->myData.xpLevel = 2;
    menu->localStorage->myData.xp = 12;
    menu->localStorage->myData.upgradeXp = 59;
    world->Step(0.02f);
    EXPECT_NEAR(menu->levelBarr->transform().localScale().x, 0.2034f, 1e-4f);
    EXPECT_FLOAT_EQ(menu->levelBarr->transform().localScale().y, 1.0f);
    EXPECT_EQ(menu->levelText->text, "Level 2 (12/59)");
}

TEST_F(Menus, SideOptionsPreviewTheirSkinsHoldingTheChosenWeapon) {
    MyPlayerPrefs::SetInt("mainGun", 13);
    Open(mainMenuSceneIndex);
    MenuManager* menu = Menu();
    // Three options share two countries: 0 and 1 both show country 0, and only option 2 shows
    // country 1. Going from 0 to 1 therefore changes the option but not the skin.
    for (const auto& [option, country] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{2, 1}}) {
        menu->allianceDropdown->SetValue(option);
        EXPECT_EQ(menu->soldierCountry, country) << "option " << option;
        ASSERT_NE(menu->soldierModel, nullptr);
        // The weapon shown goes first; the skin and the new weapon come in the next frame.
        world->Step(0.02f);
        ModelSoldier* model = menu->soldierModel;
        EXPECT_EQ(model->americanRootbone->activeSelf(), country == 1) << "option " << option;
        EXPECT_EQ(model->russianRootbone->activeSelf(), country == 0) << "option " << option;
        ASSERT_TRUE(model->instantiatedGun) << "option " << option;
        EXPECT_EQ(model->instantiatedGun->name, "PreviewM107");
        // Each skin has a rig with its own gun anchor. The weapon must hang on the anchor of the
        // skin that is showing, since the other rig is inactive.
        const SoldierRig& rig = country == 1 ? model->americanRig : model->russianRig;
        EXPECT_EQ(model->instantiatedGun->transform().parent(), rig.gunAnchor) << "option " << option;
        // Held ahead: the barrel points where the soldier faces.
        EXPECT_GT(engine::Vector3::Dot(model->instantiatedGun->transform().forward(), model->transform().forward()),
                  0.95f)
            << "option " << option;
    }
    int held = 0;  // the weapons shown before are gone
    // Both rigs are counted, because a weapon left behind on the hidden one would not be seen.
    // After three changes of side a single child must remain in total.
    for (const SoldierRig* rig : {&menu->soldierModel->russianRig, &menu->soldierModel->americanRig})
        held += static_cast<int>(rig->gunAnchor->childCount());
    EXPECT_EQ(held, 1);

    // A drag turns the soldier about its own vertical axis; the mouse moving without a button does not.
    engine::ScriptedInput input;
    // Scripted input reaches the world only through BeginFrame, which has to come before the Step
    // that reads it. Each call uses up one scripted frame.
    auto step = [&] {
        world->input().BeginFrame(input.NextFrame(), 0.02f);
        world->Step(0.02f);
    };
    ModelSoldier* model = menu->soldierModel;
    const float before = model->transform().eulerAngles().y;
    input.MoveMouse({50, 0});
    step();
    EXPECT_NEAR(model->transform().eulerAngles().y, before, 1e-3f);
    // The button goes down in a frame of its own, without movement, so the turn measured
    // afterwards comes from the 20 pixels of the next frame alone.
    input.SetMouseButton(0, true);
    step();
    input.MoveMouse({20, 0});  // "Mouse X" 2 this frame
    step();
    // −7 × 2 degrees about the model's own (pitched) vertical axis: a little more than 14 of yaw.
    EXPECT_NEAR(std::fmod(model->transform().eulerAngles().y - before + 360.0f, 360.0f), 360.0f - 14.0f, 0.3f);
    // Euler angles are read here in the range 0 to 360, so the model's pitch of -7 degrees appears
    // as 353. The drag must leave it alone.
    EXPECT_NEAR(model->transform().eulerAngles().x, 360.0f - 7.0f, 0.05f);
}

TEST_F(Menus, LobbyBotCounts) {
    // The rules of LobbyBotCount in numbers: anything above 25 becomes 25, also a number too long
    // for an int; negative numbers pass through; text that is not a whole number from end to end
    // gives 5. "1a" is therefore 5 and not 1, and so are the empty field and a lone minus sign.
    const std::pair<const char*, int> cases[] = {
        {"30", 25}, {"25", 25}, {"12", 12}, {"0", 0}, {"-3", -3},
        {"abc", 5}, {"", 5},    {"1a", 5},  {"-", 5}, {"99999999999999999999", 25},
    };
    for (const auto& [text, bots] : cases) EXPECT_EQ(LobbyBotCount(text), bots) << '"' << text << '"';
}

TEST_F(Menus, LobbyShowsStoredChoicesAndHandsThemToTheMatch) {
    Open(offlineLobbySceneIndex);
    EXPECT_EQ(Lobby()->botInput->text(), "8");  // a fresh install shows the field's own text

    MyPlayerPrefs::SetInt("botCount", 3);
    MyPlayerPrefs::SetInt("difficulty", 2);
    MyPlayerPrefs::SetInt("spMap", 4);
    MyPlayerPrefs::SetInt("spGameMode", 1);
    // Opened a second time because the lobby takes its choices from the preferences when it
    // starts; writing them under an open lobby would not show that.
    Open(offlineLobbySceneIndex);
    SPLobbyManager* lobby = Lobby();
    EXPECT_EQ(lobby->botInput->text(), "3");
    EXPECT_EQ(lobby->botDifficultDropdown->value(), 2);
    EXPECT_EQ(lobby->mapDropdown->value(), 4);
    EXPECT_EQ(lobby->gameModedropdown->value(), 1);
    // Exactly one of the five pictures is active, the one whose index equals the chosen map.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(lobby->mapImages[i]->activeSelf(), i == 4) << i;

    // The picture follows the dropdown at once, without a frame in between.
    lobby->mapDropdown->SetValue(1);
    EXPECT_TRUE(lobby->mapImages[1]->activeSelf());
    // The limit is applied on the way out: 30 in the field is stored as 25. The lobby also stores
    // singlePlayer as 1, together with the newly chosen map 1 in place of the 4 it was opened
    // with.
    lobby->botInput->SetText("30");
    lobby->ToScene(matchSceneIndex);
    EXPECT_EQ(MyPlayerPrefs::GetInt("botCount"), 25);
    EXPECT_EQ(MyPlayerPrefs::GetInt("spMap"), 1);
    EXPECT_EQ(MyPlayerPrefs::GetInt("singlePlayer"), 1);
    world->Step(0.02f);
    EXPECT_EQ(world->activeSceneIndex(), matchSceneIndex);
}

// Declared ahead because the map list test below needs it, while the definition stands with the
// other layout helpers further down.
engine::Rect Visible(engine::GameObject& object, int width, int height);

// The open map list shows every map: none waits below the list's edge for the mouse wheel.
TEST_F(Menus, TheLobbysMapListShowsAllFiveMapsWhenOpen) {
    for (const auto& [width, height] : {std::pair{1280, 720}, std::pair{2340, 1080}, std::pair{640, 360}}) {
        engine::Screen::SetSize(width, height);
        Open(offlineLobbySceneIndex);
        engine::Dropdown* maps = Lobby()->mapDropdown.get();
        ASSERT_NE(maps, nullptr);
        maps->Show();
        // A frame passes between Show and the measuring, so that the rectangles read below are
        // those of the opened list.
        world->Step(0.02f);
        ASSERT_TRUE(maps->isExpanded());
        engine::GameObject* list = engine::GameObject::Find("Dropdown List");
        ASSERT_NE(list, nullptr);
        int shown = 0;
        for (engine::Toggle* item : list->GetComponentsInChildren<engine::Toggle>()) {
            // Inactive rows are not drawn and would spoil the count of five.
            if (!item->gameObject().activeInHierarchy()) continue;
            const engine::Rect whole = engine::RectOf(item->gameObject()).pixelRect();
            const engine::Rect seen = Visible(item->gameObject(), width, height);
            EXPECT_NEAR(seen.height, whole.height, 1) << width << "x" << height << ": " << item->gameObject().name;
            // The comparison adds 1 or 0. A row counts as shown while less than a pixel of its
            // height is cut off: of a row 40 high, 39.5 visible counts and 39 does not.
            shown += seen.height > whole.height - 1;
        }
        EXPECT_EQ(shown, 5) << width << "x" << height;
        maps->Hide();
    }
}

// Each map's picture is that map, drawn from its own blocks by a camera of its own that films only
// while its picture is the one shown.
TEST_F(Menus, TheLobbyShowsEachMapFilmedFromItsOwnBlocks) {
    MyPlayerPrefs::SetInt("spMap", 2);
    Open(offlineLobbySceneIndex);
    world->Step(0.02f);
    SPLobbyManager* lobby = Lobby();
    ASSERT_EQ(lobby->mapImages.size(), assets.maps.size());
    // Finds the camera of picture i through the image it displays on, because the order in which
    // FindObjectsOfType returns the cameras need not be that of the maps. Null means the picture
    // has no camera.
    auto filming = [&](std::size_t i) -> MapPictureCamera* {
        auto* image = lobby->mapImages[i]->GetComponent<engine::Image>();
        for (MapPictureCamera* c : world->FindObjectsOfType<MapPictureCamera>(true))
            if (c->display.get() == image) return c;
        return nullptr;
    };
    // The first round checks the lobby as opened, with map 2 stored; its end switches to map 4,
    // which the second round then finds filming. Each round looks at all the maps, so a camera
    // left running after the switch is caught as well.
    for (int shown : {2, 4}) {
        for (std::size_t i = 0; i < assets.maps.size(); ++i) {
            const MapData& map = assets.maps[i];
            SCOPED_TRACE(map.name);
            MapPictureCamera* booth = filming(i);
            ASSERT_NE(booth, nullptr);
            auto* image = lobby->mapImages[i]->GetComponent<engine::Image>();
            ASSERT_TRUE(image->sprite.texture);
            EXPECT_TRUE(image->sprite.texture->isRenderTarget);
            // Picture and camera must share the same texture: the camera draws into it and the
            // image shows it.
            EXPECT_EQ(image->sprite.texture, booth->camera->targetTexture);
            EXPECT_EQ(booth->camera->enabled(), static_cast<int>(i) == shown);

            engine::GameObject& stage = booth->gameObject();
            // One renderer per box: a missing block and a block from another map's stage would
            // both change the count.
            EXPECT_EQ(stage.GetComponentsInChildren<engine::MeshRenderer>().size(), map.boxes.size());
            // The middle of the map is in the picture and no block lies beyond the camera's reach.
            engine::Transform* scenery = stage.transform().Find(map.name + " Scenery");
            ASSERT_NE(scenery, nullptr);
            // The z of a screen point is its depth in front of the camera. It has to be checked
            // too, since a point behind the camera can still give x and y inside the picture.
            const engine::Vector3 seen = booth->camera->WorldToScreenPoint(booth->centre);
            const engine::Vector2 picture = booth->camera->pixelSize();
            EXPECT_GT(seen.z, 0);
            EXPECT_TRUE(seen.x > 0 && seen.x < picture.x && seen.y > 0 && seen.y < picture.y)
                << seen.x << ", " << seen.y;
            for (const MapBox& box : map.boxes) {
                // Box positions are relative to the scenery object, so they are turned into world
                // positions before being compared with the camera's.
                const engine::Vector3 at = scenery->TransformPoint(box.position);
                // Adding half the box's diagonal to the distance of its centre covers its farthest
                // corner whichever way it is turned. A box of 2 x 3 x 6 has a diagonal of 7 and so
                // adds 3.5.
                EXPECT_LT((at - booth->camera->transform().position()).magnitude() + box.size.magnitude() * 0.5f,
                          booth->camera->farClipPlane)
                    << box.name;
            }
        }
        lobby->mapDropdown->SetValue(4);
        world->Step(0.02f);
        world->Step(0.02f);
    }
}

TEST_F(Menus, SettingsAreKeptOnlyWhenTheScreenIsLeftThroughBack) {
    MyPlayerPrefs::SetFloat("sensitivity", 0.35f);
    // The preference names do not match the controls' names: "aiming" shows on aimToggle,
    // "hidecam" on graphicsToggle, and "thirdPerson", checked below, is written by botToggle.
    MyPlayerPrefs::SetInt("aiming", 1);
    MyPlayerPrefs::SetInt("hidecam", 1);
    Open(settingsSceneIndex);
    SettingsManager* settings = Settings();
    EXPECT_FLOAT_EQ(settings->sensitivitySlider->value(), 0.35f);
    EXPECT_TRUE(settings->aimToggle->isOn());
    EXPECT_TRUE(settings->graphicsToggle->isOn());
    EXPECT_FALSE(settings->leanToggle->isOn());
    EXPECT_FLOAT_EQ(settings->volumeSlider->value(), 1.0f);  // full volume until one is chosen

    // Left another way: nothing changes, though the volume was heard while it moved.
    settings->botToggle->SetIsOn(true);
    settings->volumeSlider->SetValue(0.25f);
    EXPECT_FLOAT_EQ(engine::AudioListener::volume, 0.25f);
    // LoadScene on the world goes past SettingsManager::ToScene, which is the step that stores the
    // choices. The toggle and the volume of 0.25 set above must therefore be lost.
    world->LoadScene(mainMenuSceneIndex);
    world->Step(0.02f);
    world->Step(0.02f);
    EXPECT_EQ(MyPlayerPrefs::GetInt("thirdPerson"), 0);
    EXPECT_FLOAT_EQ(StoredMasterVolume(), 1.0f);
    EXPECT_FLOAT_EQ(engine::AudioListener::volume, 1.0f);  // the menu puts the stored volume back

    Open(settingsSceneIndex);
    settings = Settings();
    settings->botToggle->SetIsOn(true);
    settings->aimToggle->SetIsOn(false);
    settings->sensitivitySlider->SetValue(0.8f);
    // Zero is the awkward value here: a volume that was never stored reads as 1, so a stored 0
    // must not be mistaken for a missing one.
    settings->volumeSlider->SetValue(0.0f);
    settings->ToScene(mainMenuSceneIndex);
    EXPECT_EQ(MyPlayerPrefs::GetInt("thirdPerson"), 1);
    EXPECT_EQ(MyPlayerPrefs::GetInt("aiming"), 0);
    EXPECT_EQ(MyPlayerPrefs::GetInt("hidecam"), 1);
    EXPECT_FLOAT_EQ(MyPlayerPrefs::GetFloat("sensitivity"), 0.8f);
    EXPECT_FLOAT_EQ(StoredMasterVolume(), 0.0f);  // a chosen silence stays silent
    EXPECT_FLOAT_EQ(engine::AudioListener::volume, 0.0f);
    // The volume is static and outlives the world, so it is turned up again for the tests that
    // follow.
    engine::AudioListener::volume = 1;
}

// Escape leaves each screen that has a Back button the way Back does: the settings screen keeps
// what was chosen on it.
TEST_F(Menus, EscapeDoesWhatBackDoesOnEveryScreenWithABackButton) {
    for (const int index : {settingsSceneIndex, offlineLobbySceneIndex, serverBrowserSceneIndex, loadoutSceneIndex}) {
        SCOPED_TRACE(index);
        Open(index);
        // Only the settings screen has something to keep. It comes first in the list, so the value
        // checked after the loop has also survived the three screens opened after it.
        if (index == settingsSceneIndex) Settings()->sensitivitySlider->SetValue(0.8f);
        engine::ScriptedInput input;
        auto step = [&] {
            world->input().BeginFrame(input.NextFrame(), 0.02f);
            world->Step(0.02f);
        };
        // One frame without keys first, so that Escape is seen as newly pressed on a screen that
        // is already running. Press and release then get a frame each, with one more for the
        // change of scene to finish.
        step();
        ASSERT_EQ(world->activeSceneIndex(), index);
        input.Press(engine::KeyCode::Escape);
        step();
        input.Release(engine::KeyCode::Escape);
        step();
        step();
        EXPECT_EQ(world->activeSceneIndex(), mainMenuSceneIndex);
    }
    EXPECT_FLOAT_EQ(MyPlayerPrefs::GetFloat("sensitivity"), 0.8f);
}

TEST_F(Menus, OnAPhoneLeavingSettingsAlwaysClearsRejoinAndHidecam) {
    // Set before Open because the scene adapts to the device as it starts. The toggle for desktops
    // is gone after a step, so hidecam can no longer be chosen here, and leaving clears the stored
    // 1 together with rejoin.
    engine::Platform::SetDeviceType(engine::DeviceType::Handheld);
    MyPlayerPrefs::SetInt("rejoin", 1);
    MyPlayerPrefs::SetInt("hidecam", 1);
    Open(settingsSceneIndex);
    world->Step(0.02f);
    EXPECT_EQ(engine::GameObject::Find("DesktopOnlyGraphicsToggle"), nullptr);
    Settings()->ToScene(mainMenuSceneIndex);
    EXPECT_EQ(MyPlayerPrefs::GetInt("rejoin"), 0);
    EXPECT_EQ(MyPlayerPrefs::GetInt("hidecam"), 0);
    EXPECT_EQ(MyPlayerPrefs::GetInt("bot"), 0);
    engine::Platform::SetDeviceType(engine::DeviceType::Desktop);
}

TEST_F(Menus, RemindersArePlannedOnlyOnHandheldDevicesAndKeptInTheDataFolder) {
    const std::filesystem::path file = engine::NotificationManager::FilePath();
    Open(mainMenuSceneIndex);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(LinesContaining("reminder"), 0);

    engine::Platform::SetDeviceType(engine::DeviceType::Handheld);
    Open(mainMenuSceneIndex);
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(LinesContaining("reminder planned for "), 1);
    engine::NotificationManager reader;
    const std::int64_t now = reader.Now();
    auto pending = reader.PendingNotifications();
    ASSERT_EQ(pending.size(), 1u);
    // The first reminder lies 200000 to 350000 seconds ahead, about 2.3 to 4 days. The clock is
    // read after the menu has planned it, so the planned time may fall slightly short of now +
    // 200000; the 5 seconds allow for that.
    EXPECT_GE(pending[0].deliveryTime, now + 200000 - 5);
    EXPECT_LT(pending[0].deliveryTime, now + 350000);
    EXPECT_EQ(pending[0].channel, "channel_1");
    EXPECT_FALSE(pending[0].title.empty());
    EXPECT_FALSE(pending[0].body.empty());

    // The next start moves the planned reminder 4 to 8.7 days ahead and adds none.
    Open(mainMenuSceneIndex);
    pending = reader.PendingNotifications();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_GE(pending[0].deliveryTime, now + 350000 - 5);
    // Here the slack is also needed at the upper end, because "now" was read before this second
    // start and the new time counts from a slightly later moment.
    EXPECT_LT(pending[0].deliveryTime, now + 750000 + 5);
    EXPECT_EQ(LinesContaining("reminder moved to "), 1);
    EXPECT_EQ(LinesContaining("reminder planned for "), 1);

    // A reminder whose time has passed was delivered: a new one is planned, in Chinese now.
    testing::WriteBytes(file, R"([{"channel": "channel_1", "title": "old", "body": "old", "deliveryTime": 5}])");
    MyPlayerPrefs::SetString("language", "Chinese");
    Open(mainMenuSceneIndex);
    pending = reader.PendingNotifications();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_NE(pending[0].title, "old");
    // In UTF-8 a character of three bytes begins with 0xE0 or higher, while an English letter
    // stays below 0x80. The cast matters because a plain char may be signed, and the byte would
    // then compare as negative.
    EXPECT_GE(static_cast<unsigned char>(pending[0].title[0]), 0xE0) << pending[0].title;  // a Chinese title
    engine::Platform::SetDeviceType(engine::DeviceType::Desktop);
}

TEST_F(Menus, ShareOpensTheWebSiteOffPhonesAndTheShareSheetOnThem) {
    std::vector<std::string> opened;
    engine::Platform::SetURLOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    Open(mainMenuSceneIndex);
    auto* share = engine::GameObject::Find("ShareButton")->GetComponent<ShareButton>();
    ASSERT_NE(share, nullptr);
    share->ClickShareButton();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], std::string(gameWebSite));
    EXPECT_EQ(opened[0].rfind("https://", 0), 0u);
    EXPECT_NE(share->shareMessage.find("Play this shooter"), std::string::npos);
    // The message must end in a line break, a space and the address, hence the tail that is two
    // characters longer than the address.
    EXPECT_EQ(share->shareMessage.substr(share->shareMessage.size() - opened[0].size() - 2), "\n " + opened[0]);

    // A phone: the picture goes to the cache folder and the sheet is asked; this one has none.
    engine::Platform::SetDeviceType(engine::DeviceType::Handheld);
    std::vector<std::string> shared;
    engine::ShareSheet::SetSheet([&](const std::string& file, const std::string& subject, const std::string& text,
                                     engine::ShareSheet::Done done) {
        shared = {file, subject, text};
        done({"not available", "none"});
    });
    // The language changes while the menu is open and is not followed by a rebuild, so the Chinese
    // subject and text below show that the button reads it at the moment of the click.
    MyPlayerPrefs::SetString("language", "Chinese");
    share->ClickShareButton();
    EXPECT_TRUE(shared.empty());  // at the end of the frame
    world->Step(0.02f);
    ASSERT_EQ(shared.size(), 3u);
    EXPECT_EQ(shared[0], engine::Platform::temporaryCachePath() + "/shared img.png");
    // A PNG file starts with one byte outside ASCII followed by the letters "PNG", so the letters
    // are at positions 1 to 3.
    EXPECT_EQ(testing::ReadBytes(shared[0]).substr(1, 3), "PNG");
    EXPECT_EQ(shared[1], "凯斯特鲁恩");
    EXPECT_EQ(shared[2].rfind("听说手机上", 0), 0u);
    EXPECT_TRUE(engine::Log::Contains("Share result: not available, selected app: none"));
    // Still the one address from the desktop click: on a phone the web site is not opened, not
    // even when the sheet reports that it is not available.
    EXPECT_EQ(opened.size(), 1u);
    // The installed function refers to a local variable of this test, so it is taken out before
    // that variable goes.
    engine::ShareSheet::SetSheet({});
    engine::Platform::SetDeviceType(engine::DeviceType::Desktop);
}

TEST_F(Menus, TheFullScreenButtonFlipsTheWindowModeAndIsGoneOnPhones) {
    Open(mainMenuSceneIndex);
    auto* button = engine::GameObject::Find("DesktopOnlyFullScreenButton")->GetComponent<engine::Button>();
    ASSERT_FALSE(engine::Screen::fullScreen());
    button->onClick.Invoke();
    EXPECT_TRUE(engine::Screen::fullScreen());
    button->onClick.Invoke();
    EXPECT_FALSE(engine::Screen::fullScreen());

    engine::Platform::SetDeviceType(engine::DeviceType::Handheld);
    Open(mainMenuSceneIndex);
    // The button is looked for after a further frame. ShareButton must still be there, which tells
    // the removal of one button from a menu that failed to build.
    world->Step(0.02f);
    EXPECT_EQ(engine::GameObject::Find("DesktopOnlyFullScreenButton"), nullptr);
    EXPECT_NE(engine::GameObject::Find("ShareButton"), nullptr);
    engine::Platform::SetDeviceType(engine::DeviceType::Desktop);
}

TEST_F(Menus, TheServerBrowserShowsItsTutorialOnTheFirstVisitOnly) {
    Open(serverBrowserSceneIndex);
    world->Step(0.02f);
    // The visit is noted when the tutorial is shown, not when it is closed with "Got it".
    EXPECT_EQ(MyPlayerPrefs::GetInt("watchedTutorial"), 1);
    engine::GameObject* tutorial = engine::GameObject::Find("ServersTutorialPopup");
    ASSERT_NE(tutorial, nullptr);
    EXPECT_EQ(tutorial->transform().parent(), &engine::GameObject::Find("Canvas")->transform());
    const engine::Rect box = engine::RectOf(*tutorial).pixelRect();
    EXPECT_NEAR(box.center().x, 640, 1);
    EXPECT_NEAR(box.center().y, 360, 1);
    engine::GameObject::Find("Got it")->GetComponent<engine::Button>()->onClick.Invoke();
    world->Step(0.02f);
    EXPECT_EQ(engine::GameObject::Find("ServersTutorialPopup"), nullptr);

    Open(serverBrowserSceneIndex);
    world->Step(0.02f);
    EXPECT_EQ(engine::GameObject::Find("ServersTutorialPopup"), nullptr);
}

TEST_F(Menus, WithoutNetworkTheBrowserShowsNothingOnTheFirstVisitAndTheStoredListLater) {
    // Looks the browser up on each call, so the same lambda serves both worlds opened in this
    // test.
    auto rows = [] {
        return engine::GameObject::Find("ServerBrowser")->GetComponent<ServersSelect>()->serverbars.size();
    };
    Open(serverBrowserSceneIndex);
    // Several frames give the failing requests time to come back before the list is judged empty.
    // A failure must not write savedServers either.
    for (int i = 0; i < 5; ++i) world->Step(0.02f);
    EXPECT_EQ(rows(), 0u);
    EXPECT_EQ(MyPlayerPrefs::GetString("savedServers"), "");

    // The stored list joins its servers with + and splits each into address and name with |, so
    // this text stands for three rows. Nobody answers at the address, hence "Unknown" on the join
    // button.
    MyPlayerPrefs::SetString("savedServers", "127.0.0.1:9|One+127.0.0.1:9|Two+127.0.0.1:9|Three");
    Open(serverBrowserSceneIndex);
    world->Step(0.02f);
    ASSERT_EQ(rows(), 3u);
    const auto& bars = engine::GameObject::Find("ServerBrowser")->GetComponent<ServersSelect>()->serverbars;
    EXPECT_EQ(bars[2]->nameText->text, "Three");
    EXPECT_EQ(bars[2]->joinTex->text, "Join (Unknown)");
}

// The part of a control a player sees: its rectangle within every mask above it (a scroll view's
// viewport) and within the screen.
engine::Rect Visible(engine::GameObject& object, int width, int height) {
    engine::Rect r = engine::RectOf(object).pixelRect();
    for (engine::Transform* t = object.transform().parent(); t; t = t->parent())
        if (t->gameObject().GetComponent<engine::RectMask2D>())
            r = r.Intersect(engine::RectOf(t->gameObject()).pixelRect());
    return r.Intersect({0, 0, static_cast<float>(width), static_cast<float>(height)});
}

// Walks from b's parent up to the root, so an object does not count as its own ancestor.
// ExpectLaidOut tests for the same object separately.
bool IsAncestor(const engine::GameObject& a, const engine::GameObject& b) {
    for (const engine::Transform* t = b.transform().parent(); t; t = t->parent())
        if (&t->gameObject() == &a) return true;
    return false;
}

// What the screen shows under "Canvas", measured as a player meets it at this window size: every
// label fits its box in the font it is drawn with, and every control, label and picture lies inside
// the window and clear of every other one. A control's own parts (a button's label, a dropdown's
// arrow) and what sits on a picture (its caption) belong to it; a popup's parts are measured among
// themselves, over the screen they cover.
void ExpectLaidOut(const std::string& where, int width, int height, const char* canvasName = "Canvas") {
    engine::GameObject* canvas = engine::GameObject::Find(canvasName);
    ASSERT_NE(canvas, nullptr) << where;
    for (engine::Text* text : canvas->GetComponentsInChildren<engine::Text>()) {
        if (text->text.empty() || !text->isActiveAndEnabled()) continue;
        engine::RectTransform& box = engine::RectOf(text->gameObject());
        // A box of two lines or more (a popup's message) wraps its text as it draws it.
        const float size = static_cast<float>(text->fontSize);
        // Only a box with room for two lines is measured wrapped. With a line height of 20, a box
        // 40 high wraps at its width, while one 39 high is measured with width 0, as a single
        // unbroken line that has to fit.
        const bool lines = box.rect().height >= 2 * text->font->LineHeight(size) &&
                           text->horizontalOverflow == engine::HorizontalWrapMode::Wrap;
        const engine::Vector2 need =
            text->font->LayOut(text->text, size, text->bold(), lines ? box.rect().width : 0).size;
        EXPECT_LE(need.x, box.rect().width) << where << ": \"" << text->text << "\"";
        EXPECT_LE(need.y, box.rect().height) << where << ": \"" << text->text << "\"";
    }

    struct Piece {
        engine::GameObject* object;
        // Pieces are only compared within the same layer, because a popup is meant to lie over the
        // screen.
        const engine::GameObject* layer;  // the popup it belongs to, or null for the screen
        engine::Rect shown;
    };
    std::vector<Piece> pieces;
    auto add = [&](engine::Component* c) {
        engine::GameObject& o = c->gameObject();
        if (!c->isActiveAndEnabled()) return;
        if (o.transform().parent() && o.transform().parent()->gameObject().GetComponentInParent<engine::Selectable>())
            return;  // part of a control
        if (!o.GetComponent<engine::Selectable>() && o.GetComponentInParent<engine::Selectable>()) return;
        const Popup* popup = o.GetComponentInParent<Popup>();
        const engine::Rect whole = engine::RectOf(o).pixelRect();
        const engine::Rect shown = Visible(o, width, height);
        // Worked out separately from "shown", because a piece cut by the window and one cut by a
        // scroll view look alike once intersected, and only the second is allowed.
        const bool masked = [&] {
            for (engine::Transform* t = o.transform().parent(); t; t = t->parent())
                if (t->gameObject().GetComponent<engine::RectMask2D>()) return true;
            return false;
        }();
        // Only what a scroll view hides may lie beyond the window.
        if (!masked) {
            EXPECT_GE(whole.xMin(), 0) << where << ": " << o.name;
            EXPECT_GE(whole.yMin(), 0) << where << ": " << o.name;
            EXPECT_LE(whole.xMax(), static_cast<float>(width)) << where << ": " << o.name;
            EXPECT_LE(whole.yMax(), static_cast<float>(height)) << where << ": " << o.name;
        }
        // A piece scrolled wholly out of view has no visible area and cannot overlap anything, so
        // it is left out of the comparison.
        if (shown.width > 0 && shown.height > 0) pieces.push_back({&o, popup ? &popup->gameObject() : nullptr, shown});
    };
    // A label wholly on a picture is its caption (the side's name on the soldier's picture).
    auto IsCaption = [](const Piece& label, const Piece& picture) {
        const bool isLabel = label.object->GetComponent<engine::Text>() != nullptr;
        const bool isPicture =
            picture.object->GetComponent<engine::Image>() || picture.object->GetComponent<engine::RawImage>();
        const engine::Rect& l = label.shown;
        const engine::Rect& p = picture.shown;
        return isLabel && isPicture && l.xMin() >= p.xMin() && l.xMax() <= p.xMax() && l.yMin() >= p.yMin() &&
               l.yMax() <= p.yMax();
    };
    for (engine::Selectable* c : canvas->GetComponentsInChildren<engine::Selectable>()) add(c);
    for (engine::Text* c : canvas->GetComponentsInChildren<engine::Text>())
        if (!c->text.empty()) add(c);
    // Images without a texture are left out: they are plain areas of colour behind other things
    // and would overlap whatever lies on them.
    for (engine::Image* c : canvas->GetComponentsInChildren<engine::Image>())
        if (c->sprite.texture) add(c);
    for (engine::RawImage* c : canvas->GetComponentsInChildren<engine::RawImage>())
        if (c->texture) add(c);
    for (std::size_t i = 0; i < pieces.size(); ++i)
        for (std::size_t j = i + 1; j < pieces.size(); ++j) {
            const Piece& a = pieces[i];
            const Piece& b = pieces[j];
            // The same object can be listed twice, for example a button that carries its own
            // textured image is added once as a control and once as a picture, so it must not be
            // compared with itself.
            if (a.layer != b.layer || a.object == b.object || IsAncestor(*a.object, *b.object) ||
                IsAncestor(*b.object, *a.object) || IsCaption(a, b) || IsCaption(b, a))
                continue;
            // Both sides must exceed a pixel: an overlap 5 wide and 0.8 high passes, one 5 wide
            // and 1.5 high fails.
            const engine::Rect both = a.shown.Intersect(b.shown);
            // A pixel's touch is rounding; more is two things drawn over each other.
            EXPECT_FALSE(both.width > 1 && both.height > 1)
                << where << ": " << a.object->name << " and " << b.object->name << " overlap";
        }
}

// Every screen, in both languages, at 1280 x 720 and on a 19.5:9 phone: the menus, the browser with
// its tutorial over three rows of the longest names a list may carry, the loadout in each of its
// modes, and the menu with a notice long enough to wrap and one too long for the screen.
TEST_F(Menus, TextsFitTheirBoxesInBothLanguagesOnDesktopAndPhoneScreens) {
    const std::string longNotice[2] = {
        "Season two starts this weekend: new maps, new weapons and double experience for everyone who plays on "
        "Saturday and Sunday. Thank you for playing and see you on the battlefield!",
        "第二赛季本周末开始：新地图、新武器，周六和周日参加游戏的所有玩家都可获得双倍经验。感谢您的支持，战场上见！"};
    std::string endlessNotice;
    for (int i = 0; i < 12; ++i) endlessNotice += longNotice[0] + " ";
    // Builds the popup from the same spec the game's assets hold under the role "message", so the
    // notices are measured in the real box.
    auto messageTemplate = [&] {
        for (const PopupSpec& spec : assets.popups)
            if (spec.role == "message") return MakePopupTemplate(spec);
        return engine::Template{};
    };
    for (const auto& [width, height] :
         {std::pair{1280, 720}, std::pair{2340, 1080}, std::pair{640, 360}, std::pair{900, 400}}) {
        for (const char* language : {"English", "Chinese"}) {
            const bool chinese = std::string(language) == "Chinese";
            struct Screen {
                int index;
                int weaponMode;
                std::string notice;
            };
            // Nine set-ups for each of the four sizes and two languages, 72 layouts in all. The
            // menu appears three times for its notices and the loadout once for each weapon mode.
            const Screen screens[] = {{mainMenuSceneIndex, 0, ""},
                                      {mainMenuSceneIndex, 0, longNotice[chinese ? 1 : 0]},
                                      {mainMenuSceneIndex, 0, endlessNotice},
                                      {offlineLobbySceneIndex, 0, ""},
                                      {settingsSceneIndex, 0, ""},
                                      {serverBrowserSceneIndex, 0, ""},
                                      {loadoutSceneIndex, 0, ""},
                                      {loadoutSceneIndex, 1, ""},
                                      {loadoutSceneIndex, 2, ""}};
            for (const Screen& screen : screens) {
                engine::Screen::SetSize(width, height);
                MyPlayerPrefs::SetString("language", language);
                // The menu is opened 24 times in this test. Without setting the count back, the
                // fifteenth start would ask for a review in the middle of the measuring.
                MyPlayerPrefs::SetInt("Visits", 0);
                MyPlayerPrefs::SetInt("weaponMode", screen.weaponMode);
                // Set back each time so that the tutorial lies over the browser in every round,
                // not just in the first.
                MyPlayerPrefs::SetInt("watchedTutorial", 0);
                MyPlayerPrefs::SetString("savedServers",
                                         "127.0.0.1:9|Warehouse 40579+127.0.0.1:9|Desert "
                                         "41869+127.0.0.1:9|亚洲服务器 43545");
                Open(screen.index);
                world->Step(0.02f);
                // The popup is made by hand because the web service that would send a notice
                // cannot be reached from these tests. It needs the running menu, so it comes after
                // Open and a first step.
                if (!screen.notice.empty()) {
                    auto* datas = engine::GameObject::Find("MenuMaster")->GetComponent<PlayerDatas>();
                    ASSERT_NE(datas->CreatePopup(messageTemplate(), screen.notice), nullptr);
                }
                world->Step(0.02f);
                world->Step(0.02f);
                const std::string where = std::string(language) + " " + std::to_string(width) + "x" +
                                          std::to_string(height) + " scene " + std::to_string(screen.index) + " mode " +
                                          std::to_string(screen.weaponMode) + (screen.notice.empty() ? "" : " notice");
                ExpectLaidOut(where, width, height);
                // Checks one known label, so that a Chinese round which quietly fell back to
                // English does not pass as measured.
                if (chinese && screen.index == mainMenuSceneIndex && screen.notice.empty()) {
                    EXPECT_EQ(engine::ui::LabelOf(*engine::GameObject::Find("OfflineButton"))->text, "离线游戏");
                }
            }
        }
    }
}

// The match HUD as a player meets it, on foot at the start of an offline match, on a desktop and on a
// phone (its touch controls), in both languages and at the window sizes the menus are measured at;
// and the advert panel over the menu.
TEST_F(Menus, TheMatchHudAndTheAdvertPanelFitTheirBoxesInBothLanguagesOnDesktopAndPhoneScreens) {
    for (const auto& [width, height] :
         {std::pair{1280, 720}, std::pair{2340, 1080}, std::pair{640, 360}, std::pair{900, 400}}) {
        for (const char* language : {"English", "Chinese"}) {
            for (const bool phone : {false, true}) {
                engine::Screen::SetSize(width, height);
                engine::Platform::SetDeviceType(phone ? engine::DeviceType::Handheld : engine::DeviceType::Desktop);
                MyPlayerPrefs::SetString("language", language);
                // Does not go through Open, which registers an empty match scene; RegisterGame
                // brings the real one. Size, device and language are set beforehand because the
                // HUD is built for them.
                world = std::make_unique<engine::World>();
                RegisterGame(*world);
                LaunchOptions o;
                o.headless = true;
                o.offline = true;
                o.bots = 3;
                // A fixed seed, so that the short match is meant to run alike in each round and
                // the layouts differ only by size, language and device.
                o.seed = 3u;
                // PrepareLaunch returns the index of the scene to load, which is the 1 passed on
                // in the next line.
                ASSERT_EQ(PrepareLaunch(*world, o), 1);
                ASSERT_TRUE(world->LoadSceneNow(1));
                // 90 frames of 1/60 second are one and a half seconds of play, enough for the HUD
                // to fill in while the soldier is still at the start.
                for (int frame = 0; frame < 90; ++frame) world->Step(1.0f / 60);
                const std::string where = std::string(language) + " " + std::to_string(width) + "x" +
                                          std::to_string(height) + (phone ? " phone" : " desktop") + " match";
                ExpectLaidOut(where, width, height);
            }
            // The inner loop ends with the phone, so the device is set back before the advert is
            // measured over the desktop menu.
            engine::Platform::SetDeviceType(engine::DeviceType::Desktop);
            MyPlayerPrefs::SetString("language", language);
            Open(mainMenuSceneIndex);
            // Both languages are filled in, and the panel picks by the stored language; each round
            // therefore measures a different title and text.
            engine::AdvertContent advert;
            advert.title = "Kestrune Tanks: the new season";
            advert.titleChinese = "新赛季：坦克来了";
            advert.text = "Drive, aim and fire on five maps.";
            advert.textChinese = "在五张地图上驾驶、瞄准、开火。";
            advert.duration = 5;
            ShowAdvertPanel(*world, advert, [](bool) {});
            world->Step(0.02f);
            // The panel is measured under its own root, "AdvertPanel", so the menu's controls
            // beneath it are not counted as overlaps.
            ExpectLaidOut(
                std::string(language) + " " + std::to_string(width) + "x" + std::to_string(height) + " advert", width,
                height, "AdvertPanel");
        }
    }
}

}  // namespace
}  // namespace kestrune
