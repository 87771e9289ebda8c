/*
 * Checks what the match manager decides on its own: result banner, connection timeout, chat, map
 * choice, refusals, pause, scoreboard and hit marker. A test builds the scene with Make and runs a
 * Frame so the manager's set-up happens; it then sets public fields, presses scripted keys or
 * calls handlers directly, and reads the HUD. Time passes through the dt given to Frame, so long
 * silences are tested without waiting for them. Settings and platform are shared by the whole
 * process, which is why they are reset around each test.
 */
#include <gtest/gtest.h>

#include <optional>

#include "engine/audio/AudioSource.h"
#include "engine/audio/GeneratedSounds.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "src/match/Map.h"
#include "src/match/NetworkManager.h"
#include "src/match/Scoreboard.h"
#include "src/profile/MyPlayerPrefs.h"
#include "tests/game/match/TestSettings.h"

namespace kestrune {
namespace {

// A match manager with the HUD it drives and counting popup templates, without soldiers: enough for
// everything the manager decides on its own.
class MatchManager : public ::testing::Test {
protected:
    // Optional so that Fresh can replace it within a test. After that nm and canvas still point
    // into the old world until Make sets them again.
    std::optional<engine::World> worldStore{std::in_place};
    engine::World& world() { return *worldStore; }
    engine::ScriptedInput script;
    NetworkManager* nm = nullptr;
    engine::GameObject* canvas = nullptr;
    std::vector<engine::GameObject*> mapObjects;
    // Counts builds by template name; a popup that was never built reads as 0, since the lookup
    // creates the entry.
    std::map<std::string, int> popupsBuilt;

    void SetUp() override {
        engine::Log::SetEcho(false);
        engine::Platform::SetDeviceType(engine::DeviceType::Desktop);
        // The size fixes the expected positions: the middle of 1200 by 600 is (600, 300), where
        // the banner has to appear.
        engine::Screen::SetSize(1200, 600);
        testing::ResetTestSettings();
        MyPlayerPrefs::SetString("playerName", "Ann");
    }
    void TearDown() override {
        testing::ResetTestSettings();
        engine::Platform::Reset();
    }

    engine::Template Counting(const std::string& name) {
        return {name, [this, name](engine::World& w) {
                    ++popupsBuilt[name];
                    return w.CreateObject(name);
                }};
    }

    // Each case of a table gets its own scene.
    void Fresh() {
        worldStore.reset();
        worldStore.emplace();
        popupsBuilt.clear();
        mapObjects.clear();
    }

    // Builds the scene; the manager's set-up runs on the first frame.
    void Make(bool offline, int mapCount = 3) {
        engine::World::BuildScope scope(world());
        // Has to be written before the first frame, because the set-up takes a different course
        // offline and removes parts of the HUD.
        MyPlayerPrefs::SetInt("singlePlayer", offline ? 1 : 0);
        canvas = world().CreateObject("Canvas");
        auto* master = world().CreateObject("NetworkMaster");
        nm = master->AddComponent<NetworkManager>();
        for (int i = 0; i < mapCount; ++i) {
            mapObjects.push_back(world().CreateObject("Map " + std::to_string(i)));
            // The position in this list is the map number of the id message, so map 2 is the third
            // entry.
            nm->maps.emplace_back(mapObjects.back()->AddComponent<Map>());
        }
        auto text = [&](const char* name, engine::Transform* parent = nullptr) {
            return world().CreateObject(name, parent ? parent : &canvas->transform())->AddComponent<engine::Text>();
        };
        nm->Hud().score1 = text("Names");
        nm->Hud().score2 = text("Scores");
        nm->Hud().timerText = text("Timer");
        auto* banner = world().CreateObject("Banner", &canvas->transform());
        nm->Hud().gameFinishedImage = banner->AddComponent<engine::Image>();
        // BannerText() reads the banner's first child, so this text must stay its first.
        text("BannerText", &banner->transform());
        auto* chatPanel = world().CreateObject("ChatPanel", &canvas->transform());
        nm->Hud().chatParent = chatPanel;
        // The input field hangs under a bar of its own, apart from the chat panel: offline the bar
        // is removed while the panel stays for the kill feed.
        auto* chatBar = world().CreateObject("ChatBar", &canvas->transform());
        nm->Hud().chatInput =
            world().CreateObject("ChatInput", &chatBar->transform())->AddComponent<engine::InputField>();
        nm->pausePrefab = Counting("pause");
        nm->disconnectPrefab = Counting("disconnect");
        nm->maxoutPrefab = Counting("full");
        nm->oldVersionPrefab = Counting("old");
    }

    // Input is handed over before the step, so a key pressed on the script counts in the very next
    // frame.
    void Frame(float dt = 0.1f) {
        world().input().BeginFrame(script.NextFrame(), dt);
        world().Step(dt);
    }
    std::string BannerText() {
        return nm->Hud().gameFinishedImage->transform().GetChild(0)->gameObject().GetComponent<engine::Text>()->text;
    }
};

// The own side follows from the player id: 0 is measured by the first total and 1 by the second,
// so 5-3 is a victory for id 0 and a defeat for id 1.
TEST_F(MatchManager, BannerShowsTheResultSeenFromTheOwnTeam) {
    struct Case {
        int id, total1, total2;
        const char* text;
        engine::Color colour;
    } cases[] = {
        {0, 5, 3, "Victory!", {0, 1, 0, 0.7f}},
        {1, 5, 3, "Defeat", {1, 0, 0, 0.7f}},
        {1, 2, 9, "Victory!", {0, 1, 0, 0.7f}},
        {0, 4, 4, "Draw match", {0.3f, 0.3f, 0.3f, 0.7f}},
        {1, 4, 4, "Draw match", {0.3f, 0.3f, 0.3f, 0.7f}},
    };
    Make(false);
    Frame();
    // Before a game of its own, a countdown has no result to show.
    nm->gameTimer = -3;
    Frame(0.01f);
    // x = 9000 lies far outside the 1200 wide window; the banner is parked there rather than
    // switched off.
    EXPECT_EQ(nm->Hud().gameFinishedImage->transform().position().x, 9000);
    nm->playedAGame = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + ": " + std::to_string(c.total1) + "-" + std::to_string(c.total2));
        nm->playerId = c.id;
        nm->totalScore1 = c.total1;
        nm->totalScore2 = c.total2;
        // The countdown and the silence count start afresh for each case, so the frames of earlier
        // cases do not add up. A negative timer is what brings the banner out.
        nm->gameTimer = -3;
        nm->deltaLatency = 0;
        Frame(0.01f);
        EXPECT_EQ(BannerText(), c.text);
        EXPECT_EQ(nm->Hud().gameFinishedImage->color, c.colour);
        EXPECT_EQ(nm->Hud().gameFinishedImage->transform().position(), (engine::Vector3{600, 300, 0}));
    }
    nm->gameTimer = 10;
    Frame(0.01f);
    // Hiding moves only x; y keeps the 300 it had in the middle.
    EXPECT_EQ(nm->Hud().gameFinishedImage->transform().position(), (engine::Vector3{9000, 300, 0}));

    MyPlayerPrefs::SetString("language", "Chinese");
    nm->gameTimer = -1;
    Frame(0.01f);
    // The totals are still 4-4 from the last case, so this is the draw text in the other language,
    // picked up without a new set-up.
    EXPECT_EQ(BannerText(), "平局");
}

// The limit depends on the state: about 7 s of silence once a snapshot has come, about 10 s before
// one on a phone or with the camera hidden, and none on a desktop still waiting for its first.
TEST_F(MatchManager, ConnectionLostPopupAppearsOnceAfterTheTimeout) {
    struct Case {
        const char* name;
        bool snapshotSeen;
        bool handheld;
        int hidecam;
        float silentBefore;  // no popup yet after this many seconds
        float silentAfter;   // popup shown by then
    } cases[] = {
        {"after the first snapshot", true, false, 0, 6.9f, 7.5f},
        {"phone before any snapshot", false, true, 0, 9.9f, 10.3f},
        {"hidden camera before any snapshot", false, false, 1, 9.9f, 10.3f},
        {"desktop before any snapshot waits", false, false, 0, 120.0f, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        engine::Platform::SetDeviceType(c.handheld ? engine::DeviceType::Handheld : engine::DeviceType::Desktop);
        MyPlayerPrefs::SetInt("hidecam", c.hidecam);
        Make(false);
        // A frame of zero length runs the set-up without using up any of the silence being
        // measured.
        Frame(0.0f);
        nm->firstTime = !c.snapshotSeen;
        nm->deltaLatency = 0;
        float t = 0;
        // Stops before a frame that would pass silentBefore, so the check for no popup stays short
        // of the limit.
        while (t + 0.05f <= c.silentBefore) {
            Frame(0.05f);
            t += 0.05f;
        }
        EXPECT_EQ(popupsBuilt["disconnect"], 0) << "at " << t;
        EXPECT_FALSE(nm->gameStopped);
        // A negative silentAfter marks the case in which no popup is expected, however long the
        // silence.
        if (c.silentAfter > 0) {
            // Runs a second past the expected moment, so that a popup built again on each later
            // frame would push the count above 1.
            while (t < c.silentAfter + 1) {
                Frame(0.05f);
                t += 0.05f;
            }
            EXPECT_EQ(popupsBuilt["disconnect"], 1);
            EXPECT_TRUE(nm->gameStopped);
        }
    }
}

TEST_F(MatchManager, OfflineMatchHasNoTimeoutBannerOrChat) {
    Make(true);
    // 15 s without a server, longer than both the 7 s and the 10 s limits of an online match.
    for (int i = 0; i < 150; ++i) Frame(0.1f);
    EXPECT_EQ(popupsBuilt["disconnect"], 0);
    EXPECT_FALSE(nm->Hud().timerText);
    EXPECT_FALSE(nm->Hud().gameFinishedImage);
    EXPECT_FALSE(nm->Hud().chatInput);  // its parent went with the set-up
    EXPECT_TRUE(nm->Hud().chatParent);  // the kill feed stays
}

TEST_F(MatchManager, ChatFieldLosesTheWireSeparatorsEveryFrame) {
    Make(false);
    Frame();
    // The release is only noted here and reaches the game with the next frame, so a second tap of
    // the same key needs a frame in between to count as a new press.
    auto tap = [&](engine::KeyCode k) {
        script.Press(k);
        Frame();
        script.Release(k);
    };
    nm->Hud().chatInput->ActivateInputField();
    Frame();  // focus arrives with the frame
    ASSERT_TRUE(nm->Hud().chatInput->isFocused());
    nm->Hud().chatInput->SetText("a|b=c+d&e f");
    Frame();
    // The characters | = + & are stripped, while letters and the space stay.
    EXPECT_EQ(nm->Hud().chatInput->text(), "abcde f");

    tap(engine::KeyCode::Return);
    // Return puts the player's name in front of the text, then empties the field and gives up the
    // focus.
    EXPECT_EQ(nm->latestMessage, "Ann: abcde f");
    EXPECT_EQ(nm->Hud().chatInput->text(), "");
    EXPECT_FALSE(nm->Hud().chatInput->isFocused());

    // A field of spaces sends nothing.
    nm->ResetTriggers();
    // Without this reset the first message would still be there and the check for an empty one
    // could not hold.
    nm->Hud().chatInput->ActivateInputField();
    Frame();
    nm->Hud().chatInput->SetText("   ");
    tap(engine::KeyCode::Return);
    EXPECT_EQ(nm->latestMessage, "");

    // Text left in an unfocused field is thrown away on a desktop.
    nm->Hud().chatInput->SetText("typed");
    Frame();
    EXPECT_EQ(nm->Hud().chatInput->text(), "");

    // T focuses, Escape unfocuses.
    tap(engine::KeyCode::T);
    Frame();
    EXPECT_TRUE(nm->Hud().chatInput->isFocused());
    tap(engine::KeyCode::Escape);
    EXPECT_FALSE(nm->Hud().chatInput->isFocused());
}

// While cannotChangeLatest is set, ChatAMessage leaves the kill message alone. The chat line is
// not kept for later: after ResetTriggers the message is empty, the killer is -1 again, and the
// line has to be given a second time.
TEST_F(MatchManager, ChatTypedRightAfterADeathWaitsForTheKillMessage) {
    Make(false);
    Frame();
    nm->latestMessage = "Bob killed Ann";
    nm->cannotChangeLatest = true;
    nm->ChatAMessage("Ann: hi");
    EXPECT_EQ(nm->latestMessage, "Bob killed Ann");
    nm->killerId = 4;
    nm->ResetTriggers();
    EXPECT_EQ(nm->latestMessage, "");
    EXPECT_EQ(nm->killerId, -1);
    EXPECT_FALSE(nm->cannotChangeLatest);
    nm->ChatAMessage("Ann: hi");
    EXPECT_EQ(nm->latestMessage, "Ann: hi");
}

TEST_F(MatchManager, RepeatedIdMessageChangesNothing) {
    Make(false);
    Frame();
    // The arguments are the player id, the map number and the game mode.
    nm->ReceivedId(3, 2, 1);
    EXPECT_EQ(nm->playerId, 3);
    EXPECT_EQ(nm->mapId, 2);
    EXPECT_EQ(nm->gameMode, 1);
    EXPECT_EQ(nm->map.get(), nm->maps[2].get());
    Frame();
    // The maps not chosen are gone after a frame. That is why a repeated message must not switch:
    // the map it names may no longer exist.
    EXPECT_FALSE(nm->maps[0]);
    EXPECT_FALSE(nm->maps[1]);

    nm->ReceivedId(3, 0, 0);
    EXPECT_EQ(nm->mapId, 2);
    EXPECT_EQ(nm->gameMode, 1);
    EXPECT_EQ(nm->map.get(), nm->maps[2].get());
    Frame();
    // One more frame shows that the repeated message did not remove the map in use either.
    EXPECT_TRUE(nm->map);
}

TEST_F(MatchManager, AnUnknownMapNumberFallsBackToTheFirstMap) {
    Make(false);
    Frame();
    // With three maps the valid numbers are 0 to 2, so 9 falls back to 0 and leaves a line in the
    // log.
    nm->ReceivedId(2, 9, 0);
    EXPECT_EQ(nm->mapId, 0);
    EXPECT_EQ(nm->map.get(), nm->maps[0].get());
    EXPECT_TRUE(engine::Log::Contains("unknown map 9"));
}

// A negative id is a refusal, not a player: -2 brings the "full" popup and -3 the "old" one. The
// first refusal wins, and later ones of either kind build nothing.
TEST_F(MatchManager, TwoRefusalsShowOnePopupAndStopTheMatch) {
    const std::pair<int, const char*> refusals[] = {{-2, "full"}, {-3, "old"}};
    for (const auto& [id, popup] : refusals) {
        SCOPED_TRACE(id);
        Fresh();
        Make(false);
        Frame();
        // Locked beforehand, so the check below proves that the refusal frees the cursor for the
        // popup's buttons.
        engine::Cursor::SetLockState(engine::CursorLockMode::Locked);
        nm->ReceivedId(id, 0, 0);
        nm->ReceivedId(id, 0, 0);
        nm->ReceivedId(id == -2 ? -3 : -2, 0, 0);
        EXPECT_EQ(popupsBuilt[popup], 1);
        EXPECT_EQ(popupsBuilt["full"] + popupsBuilt["old"], 1);
        EXPECT_TRUE(nm->gameStopped);
        // The refusal code is not stored as the player's id, which remains -1.
        EXPECT_EQ(nm->playerId, -1);
        EXPECT_EQ(engine::Cursor::lockState(), engine::CursorLockMode::None);
        // The popup sits under the canvas at its origin.
        EXPECT_NE(canvas->transform().Find(popup), nullptr);
    }
}

TEST_F(MatchManager, EscapeOpensOnePausePopup) {
    Make(true);
    Frame();
    script.Press(engine::KeyCode::Escape);
    Frame();
    Frame();  // held, not pressed again
    // A direct call while paused neither builds a second popup nor closes the first; closing is
    // left to a fresh Escape press.
    nm->TogglePause();
    EXPECT_EQ(popupsBuilt["pause"], 1);
    EXPECT_TRUE(nm->paused);
    // The next press closes it.
    script.Release(engine::KeyCode::Escape);
    // The game must see one frame with the key up, or the next press would pass for the same one
    // still held.
    Frame();
    script.Press(engine::KeyCode::Escape);
    Frame();
    EXPECT_FALSE(nm->paused);
    EXPECT_EQ(canvas->transform().Find("pause"), nullptr);
    EXPECT_EQ(popupsBuilt["pause"], 1);
}

TEST_F(MatchManager, ScoreboardListsTeamBlocksWithTotals) {
    Make(true);
    MyPlayerPrefs::SetInt("alliance", 2);
    Frame();
    // Offline, alliance 2 makes the player id 1. Odd ids are listed under Team 2 and even ids
    // under Team 1.
    ASSERT_EQ(nm->playerId, 1);
    nm->playerInformation[1].score = 3;
    auto add = [&](int id, const char* name, int score) {
        nm->playerInformation[id].playerName = name;
        nm->playerInformation[id].score = score;
    };
    add(2, "Bot_1", 4);
    add(3, "Bot_2", 0);
    add(4, "Bot_3", 2);
    add(6, "", 7);  // no name: counted in the total, not listed
    Frame();
    EXPECT_EQ(nm->Hud().score1->text, "Team 1\nBot_1\nBot_3\n\nTeam 2\n(You) Ann\nBot_2\n\n");
    // Each block opens with the team's total beside its heading and ends with a blank line. Team 1
    // sums ids 2, 4 and 6 (4 + 2 + 7 = 13), Team 2 ids 1 and 3 (3 + 0 = 3).
    EXPECT_EQ(nm->Hud().score2->text, "13\n4\n2\n\n3\n3\n0\n\n");
    EXPECT_EQ(nm->totalScore1, 13);
    EXPECT_EQ(nm->totalScore2, 3);
    // The rows built from the table say what the two HUD columns say, line by line.
    std::string names, scores;
    for (const ScoreboardRow& row : ScoreboardRows(*nm)) {
        names += row.name + "\n";
        scores += row.score + "\n";
    }
    EXPECT_EQ(names, nm->Hud().score1->text);
    EXPECT_EQ(scores, nm->Hud().score2->text);

    // Hidden unless Tab is held.
    EXPECT_FALSE(nm->Hud().score1->enabled());
    script.Press(engine::KeyCode::Tab);
    Frame();
    EXPECT_TRUE(nm->Hud().score1->enabled());
    EXPECT_TRUE(nm->Hud().score2->enabled());

    MyPlayerPrefs::SetString("language", "Chinese");
    Frame();
    EXPECT_EQ(nm->Hud().score1->text.substr(0, nm->Hud().score1->text.find('\n')), "团队1");
    EXPECT_NE(nm->Hud().score1->text.find("(你) Ann"), std::string::npos);
}

TEST_F(MatchManager, AnIdWithoutARecordShowsNoNameAndNoScore) {
    Make(false);
    Frame();
    nm->playerId = 0;
    // The pairs are id and score; the entry with id -1 carries the team total for the heading row.
    // Id 8 has no record, so neither its name nor its 3 appears, which keeps both columns at the
    // same number of lines.
    nm->IterateKeyValuePair({{-1, 5}, {0, 2}, {8, 3}});
    EXPECT_EQ(nm->Hud().score1->text, "Team 1\n(You) Ann\n\n");
    EXPECT_EQ(nm->Hud().score2->text, "5\n2\n\n");

    // Without a player name the own row still has its score, so the two columns stay in line.
    MyPlayerPrefs::SetString("playerName", "");
    // Both columns are emptied so that only the rows of the next call are compared.
    nm->Hud().score1->text.clear();
    nm->Hud().score2->text.clear();
    nm->IterateKeyValuePair({{-1, 5}, {0, 2}});
    EXPECT_EQ(nm->Hud().score1->text, "Team 1\n(You) \n\n");
    EXPECT_EQ(nm->Hud().score2->text, "5\n2\n\n");
}

TEST_F(MatchManager, HiddenHudKeysClearTheScreen) {
    Make(false);
    Frame();
    auto* crossHair = world().CreateObject("Crosshair", &canvas->transform());
    nm->Hud().crossHair = crossHair;
    for (auto k : {engine::KeyCode::H, engine::KeyCode::I}) script.Press(k);
    Frame();
    EXPECT_TRUE(nm->Hud().chatParent->activeSelf());
    script.Press(engine::KeyCode::D);
    Frame();
    EXPECT_FALSE(nm->Hud().chatParent->activeSelf());
    EXPECT_FALSE(nm->Hud().timerText->gameObject().activeSelf());
    // The crosshair is pushed far out of the 600 high window, whereas the panel and the timer are
    // deactivated.
    EXPECT_EQ(crossHair->transform().position().y, 1023100);
}

TEST_F(MatchManager, ToggleChatSlidesThePanelByAQuarterOfTheReferenceWidth) {
    Make(false);
    Frame();
    const float y0 = nm->Hud().chatParent->transform().position().y;
    nm->ToggleChat();
    EXPECT_FALSE(nm->chatOn);
    // 300 is a quarter of 1200; the second toggle has to take back exactly the same distance.
    EXPECT_FLOAT_EQ(nm->Hud().chatParent->transform().position().y, y0 + 300);
    nm->ToggleChat();
    EXPECT_TRUE(nm->chatOn);
    EXPECT_FLOAT_EQ(nm->Hud().chatParent->transform().position().y, y0);
}

TEST_F(MatchManager, HitMarkerShowsForAtLeastSeventyMilliseconds) {
    Make(false);
    auto* marker = world().CreateObject("Marker", &canvas->transform());
    nm->Hud().hitMarkerDisplay = marker->AddComponent<engine::Image>();
    nm->Hud().hitMarker = marker->AddComponent<engine::AudioSource>();
    // With this off, the sound checked at the end can only come from TurnOnMarker.
    nm->Hud().hitMarker->playOnAwake = false;
    nm->Hud().hitMarker->clip = engine::GeneratedSounds::HitMarker();
    Frame();
    nm->TurnOnMarker();
    EXPECT_TRUE(nm->Hud().hitMarkerDisplay->enabled());
    Frame(0.04f);
    EXPECT_TRUE(nm->Hud().hitMarkerDisplay->enabled());
    // The image is still up after 0.04 s and gone after 0.08 s, either side of 0.07 s. The sound
    // outlasts it and is not cut off with the image.
    Frame(0.04f);
    EXPECT_FALSE(nm->Hud().hitMarkerDisplay->enabled());
    EXPECT_TRUE(nm->Hud().hitMarker->isPlaying());
}

}  // namespace
}  // namespace kestrune
