// An online match end to end on loopback: the real kestrune-server on free ports, one kestrune client
// in its own process (headless, bot-steered) and one client in this process, steered by scripted
// input so that it walks. Every wait is bounded in wall time and every process is killed at the end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/physics/Collider.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Runner.h"
#include "engine/platform/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Text.h"
#include "server/protocol/Match.h"
#include "src/Game.h"
#include "src/LaunchOptions.h"
#include "src/match/Map.h"
#include "src/match/NativeWebsocket.h"
#include "src/match/NetworkManager.h"
#include "src/match/SnapshotPlan.h"
#include "src/profile/PlayerDatas.h"
#include "src/scenes/MapAsset.h"
#include "src/soldier/SoldierAnimator.h"
#include "src/vehicles/PlaneController.h"
#include "src/vehicles/TankController.h"
#include "src/weapons/Gun.h"
#include "src/weapons/Hitbox.h"
#include "tests/game/match/TestSettings.h"
#include "tests/online/ChildProcess.h"

namespace kestrune {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using testing::ChildProcess;

std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class OnlineMatch : public ::testing::Test {
protected:
    static constexpr float dt = 1.0f / 60;
    std::filesystem::path dir;
    engine::World world;
    engine::ScriptedInput input;
    NetworkManager* nm = nullptr;
    Clock::time_point paceStart;
    long paced = 0;

    void SetUp() override {
        engine::Log::SetEcho(false);
        engine::Log::Clear();
        testing::ResetTestSettings();
        engine::Platform::SetDeviceType(engine::DeviceType::Desktop);
        engine::Screen::SetSize(1280, 720);
        dir = std::filesystem::temp_directory_path() / ("kestrune-online-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "bob");
    }
    void TearDown() override {
        testing::ResetTestSettings();
        engine::Platform::Reset();
        engine::Cursor::SetLockState(engine::CursorLockMode::None);
        std::filesystem::remove_all(dir);
    }

    // One frame of this client, held to wall-clock time as the server keeps it.
    void Frame() {
        if (paced == 0) paceStart = Clock::now();
        world.input().BeginFrame(input.NextFrame(), dt);
        world.Step(dt);
        ++paced;
        std::this_thread::sleep_until(
            paceStart + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(dt) * paced));
    }
    // Steps frames until the condition holds or the wall-clock limit passes.
    bool StepUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline) {
            if (done()) return true;
            Frame();
        }
        return done();
    }
    // Starts the server with a configuration of its own (a short countdown) and returns the address
    // of its first match.
    std::string StartServer(
        std::optional<ChildProcess>& server,
        const std::string& json =
            R"({"countdownLength": 1, "gameLength": 600, "drainSeconds": 0, "matches": [{"map": 1}]})") {
        const std::filesystem::path config = dir / "server.json";
        std::ofstream(config) << json;
        server.emplace(std::vector<std::string>{KESTRUNE_SERVER_BINARY, "--port", "0", "--web-port", "0", "--threads",
                                                "2", "--config", config.string()},
                       true);
        const auto first = server->FirstLine();
        if (!first) return {};
        std::smatch m;
        if (!std::regex_search(*first, m, std::regex(R"(match ports ([0-9]+))"))) return {};
        return "127.0.0.1:" + m[1].str();
    }
    // Loads the match scene as a quick start would, with this process's client named `name`.
    bool JoinAs(const std::string& address, const std::string& name) {
        LaunchOptions options;
        options.headless = true;
        options.connect = address;
        options.name = name;
        options.seed = 7;
        RegisterGame(world);
        const int scene = PrepareLaunch(world, options);
        if (scene != 1 || !world.LoadSceneNow(scene)) return false;
        nm = FindNetworkManager(world);
        return nm && nm->player;
    }
    int RemoteWithSoldier() const {
        for (const auto& [key, record] : nm->playerInformation)
            if (record.player) return key;
        return -1;
    }
};

TEST_F(OnlineMatch, TwoClientsSeeEachOtherFollowTheServerAndNoticeDepartures) {
    ChildProcess server(
        {KESTRUNE_SERVER_BINARY, "--port", "0", "--web-port", "0", "--drain-seconds", "0", "--threads", "2"}, true);
    const auto first = server.FirstLine();
    ASSERT_TRUE(first) << "the server printed no port line";
    std::smatch m;
    ASSERT_TRUE(std::regex_search(*first, m, std::regex(R"(match ports ([0-9]+))"))) << *first;
    const std::string address = "127.0.0.1:" + m[1].str();

    const std::filesystem::path bobLog = dir / "bob" / "console.log";
    ChildProcess bob(
        {KESTRUNE_CLIENT_BINARY, "--headless", "--connect", address, "--name", "Bob", "--alliance", "2", "--bot-player",
         "--data-dir", (dir / "bob").string(), "--log", bobLog.string(), "--seconds", "90"},
        false);

    ASSERT_TRUE(JoinAs(address, "Ann")) << "the match scene, its manager or its player is missing";
    EXPECT_TRUE(engine::Log::Contains(address));  // the "ip" setting, logged at creation

    // Joined: the first snapshot starts the local player, and Bob appears as a remote soldier.
    ASSERT_TRUE(StepUntil([&] { return !nm->firstTime; }, 10s)) << "no snapshot arrived";
    EXPECT_TRUE(engine::Log::Contains("connected"));
    EXPECT_NE(nm->playerId, -1);
    EXPECT_EQ(nm->player->playerId, nm->playerId);
    ASSERT_TRUE(StepUntil([&] { return RemoteWithSoldier() != -1; }, 15s)) << "Bob never appeared";
    const int bobId = RemoteWithSoldier();
    ASSERT_TRUE(StepUntil([&] { return nm->playerInformation[bobId].playerName == "Bob"; }, 5s));
    SoldierAnimator* bobSoldier = nm->playerInformation[bobId].player.get();
    EXPECT_EQ(bobSoldier->playerId, bobId);
    EXPECT_FALSE(bobSoldier->isPlayer);
    EXPECT_FALSE(bobSoldier->isLocalBot);
    // The remote soldier stands where Bob's client says it is, once the interpolation has run out.
    Frame();
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_LT((bobSoldier->transform().position() - nm->playerInformation[bobId].deltaPosition).magnitude(), 2.0f);

    // Ann walks: Bob's client sees her remote soldier move.
    const engine::Vector3 annStart = nm->player->transform().position();
    input.Press(engine::KeyCode::W);
    const bool bobSawAnnWalk = StepUntil([&] { return ReadFile(bobLog).find(" Ann moves") != std::string::npos; }, 15s);
    StepUntil([] { return false; }, 2s);
    input.Release(engine::KeyCode::W);
    EXPECT_GT((nm->player->transform().position() - annStart).magnitude(), 1.0f) << "Ann did not walk";
    EXPECT_TRUE(bobSawAnnWalk) << ReadFile(bobLog);
    EXPECT_NE(ReadFile(bobLog).find("remote soldier " + std::to_string(nm->playerId) + " joined"), std::string::npos);

    // The timer and the scoreboard follow the server: the timer counts in wall-clock seconds.
    const int timerBefore = nm->gameTimer;
    const auto wallBefore = Clock::now();
    StepUntil([] { return false; }, 3s);
    const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
    const int counted = std::abs(nm->gameTimer - timerBefore);
    EXPECT_NEAR(counted, wall, 1.5) << "timer " << timerBefore << " -> " << nm->gameTimer;
    ASSERT_NE(nm->Hud().timerText, nullptr);
    EXPECT_EQ(nm->Hud().timerText->text, TimerText(nm->gameTimer));
    ASSERT_NE(nm->Hud().score1, nullptr);
    EXPECT_NE(nm->Hud().score1->text.find("Team 1"), std::string::npos) << nm->Hud().score1->text;
    EXPECT_NE(nm->Hud().score1->text.find("Team 2"), std::string::npos) << nm->Hud().score1->text;
    EXPECT_NE(nm->Hud().score1->text.find("Ann"), std::string::npos) << nm->Hud().score1->text;
    EXPECT_NE(nm->Hud().score1->text.find("Bob"), std::string::npos) << nm->Hud().score1->text;
    // One message per tick of 0.05 s, each after the previous reply: on loopback nearly every tick sends.
    ASSERT_NE(nm->nativeWeb, nullptr);
    EXPECT_GT(nm->nativeWeb->sentMessages(), 20);

    // Both ends speak the same grammar: no snapshot of the real server was dropped by either client.
    EXPECT_FALSE(engine::Log::Contains("dropped snapshot"));
    EXPECT_EQ(ReadFile(bobLog).find("dropped snapshot"), std::string::npos);

    // Bob's client stops: his soldier is destroyed and his record dropped.
    bob.Stop(SIGKILL);
    ASSERT_TRUE(StepUntil([&] { return !nm->playerInformation.contains(bobId); }, 15s)) << "Bob's record stayed";
    EXPECT_TRUE(engine::Log::Contains("remote soldier " + std::to_string(bobId) + " left"));
    EXPECT_FALSE(nm->gameStopped);

    // The server stops: after 7 s without a snapshot the connection-lost popup, once.
    server.Stop(SIGTERM);
    float silent = 0;
    const bool stopped = StepUntil(
        [&] {
            silent = nm->deltaLatency;
            return nm->gameStopped;
        },
        12s);
    ASSERT_TRUE(stopped) << "no connection-lost popup";
    EXPECT_GT(silent, 7.0f);
    EXPECT_LT(silent, 7.5f);
    EXPECT_TRUE(engine::Log::Contains("connection lost"));
    engine::GameObject* canvas = world.Find("Canvas");
    ASSERT_NE(canvas, nullptr);
    for (int i = 0; i < 10; ++i) Frame();
    int lostLines = 0;
    for (const std::string& line : engine::Log::Lines()) lostLines += line == "connection lost";
    EXPECT_EQ(lostLines, 1);
}

// One shot of the local player's weapon from just beside the target's chest at it, as the weapon fires
// any shot (the sight is put where the player would hold it).
void ShootAt(SoldierAnimator& shooter, SoldierAnimator& target, int side) {
    Gun* gun = shooter.instantiatedGun.get();
    if (!gun || !gun->aimAnchor) return;
    engine::Vector3 chest = target.transform().position() + engine::Vector3{0, 1.2f, 0};
    for (Hitbox* box : target.gameObject().GetComponentsInChildren<Hitbox>()) {
        if (!box->isBody) continue;
        auto* collider = box->GetComponent<engine::BoxCollider>();
        chest = box->transform().TransformPoint(collider ? collider->center() : engine::Vector3::zero());
        break;
    }
    // From each side in turn: a wall close behind one side does not stop them all.
    static const engine::Vector3 offsets[] = {{0, 0.05f, -1.5f}, {1.5f, 0.05f, 0}, {0, 0.05f, 1.5f}, {-1.5f, 0.05f, 0}};
    const engine::Vector3 from = chest + offsets[side % 4];
    gun->spread = 0;
    gun->shootDelay = 0;
    gun->magBullets = std::max(gun->magBullets, 1);
    gun->aimAnchor->transform().SetPosition(from);
    gun->aimAnchor->transform().SetRotation(engine::Quaternion::LookRotation(chest - from));
    gun->ShootAmmo(true);
}

TEST_F(OnlineMatch, AKillThroughTheServerReachesTheVictimTheFeedTheScoresAndTheKillersProfile) {
    std::optional<ChildProcess> server;
    const std::string address = StartServer(server);
    ASSERT_FALSE(address.empty()) << "the server printed no port line";

    const std::filesystem::path bobLog = dir / "bob" / "console.log";
    const std::filesystem::path bobSummary = dir / "bob" / "summary.json";
    ChildProcess bob({KESTRUNE_CLIENT_BINARY, "--headless", "--connect", address, "--name", "Bob", "--alliance", "2",
                      "--bot-player", "--data-dir", (dir / "bob").string(), "--log", bobLog.string(), "--summary",
                      bobSummary.string(), "--seconds", "25"},
                     false);
    ASSERT_TRUE(JoinAs(address, "Ann"));
    ASSERT_NE(nm->localData, nullptr);
    ASSERT_TRUE(StepUntil([&] { return RemoteWithSoldier() != -1 && nm->gameTimer > 0; }, 20s))
        << "Bob never appeared, or the game never started";
    // Every client respawns its player as a game starts: a hit before that respawn is healed by it.
    StepUntil([] { return false; }, 3s);
    const int bobId = RemoteWithSoldier();
    SoldierAnimator* bobSoldier = nm->playerInformation[bobId].player.get();
    ASSERT_NE(bobSoldier, nullptr);
    ASSERT_NE(bobSoldier->playerTeam, nm->player->playerTeam);
    const int xpBefore = nm->localData->myData.xp;

    // Ann fires at Bob's soldier as her client shows it until the server credits her with the kill.
    int shot = 0;
    const bool credited = StepUntil(
        [&] {
            if (bobSoldier && !bobSoldier->dying) ShootAt(*nm->player, *bobSoldier, shot++);
            return nm->player->counters.kills > 0;
        },
        15s);
    ASSERT_TRUE(credited) << "no kill was credited after " << shot << " shots; feed: " << nm->Hud().messageBox->text;
    EXPECT_GT(nm->player->counters.hits, 0);
    // The kill reaches Ann's feed and scoreboard, and her profile gains the kill's experience once (body
    // hits earn none of their own).
    EXPECT_TRUE(StepUntil([&] { return nm->Hud().messageBox->text.find("Ann killed Bob") != std::string::npos; }, 5s))
        << nm->Hud().messageBox->text;
    // Bob's bot may have scored as well: Ann's side holds her kill alone.
    EXPECT_EQ(nm->totalScore1, 1);
    EXPECT_NE(nm->Hud().score2->text.find("1\n"), std::string::npos) << nm->Hud().score2->text;
    EXPECT_EQ(nm->localData->myData.xp, xpBefore + 5);
    // Ann's client saw Bob's soldier fall and come back as he reported it.
    EXPECT_TRUE(StepUntil([&] { return bobSoldier && bobSoldier->counters.respawns > 0; }, 10s));
    EXPECT_GE(bobSoldier->counters.deaths, 1);

    // Bob's client: the damage came through his own record, his soldier died, the feed and the
    // scores show Ann's kill, and Ann's shots were replayed on her remote soldier.
    const int shotsByAnn = nm->player->counters.shotsFired;
    int bobStatus = -1;
    ASSERT_TRUE(StepUntil([&] { return ::waitpid(bob.pid, &bobStatus, WNOHANG) == bob.pid; }, 40s))
        << "Bob's client did not stop by itself";
    bob.pid = -1;
    EXPECT_TRUE(WIFEXITED(bobStatus) && WEXITSTATUS(bobStatus) == 0) << "Bob's client ended with status " << bobStatus;
    const std::string bobConsole = ReadFile(bobLog);
    EXPECT_NE(bobConsole.find("damaged: "), std::string::npos);
    EXPECT_NE(bobConsole.find(" by Ann"), std::string::npos);
    const nlohmann::json summary = nlohmann::json::parse(ReadFile(bobSummary), nullptr, false);
    ASSERT_TRUE(summary.is_object()) << ReadFile(bobSummary);
    const nlohmann::json& match = summary["match"];
    EXPECT_EQ(match["online"]["snapshotsDropped"], 0);
    EXPECT_GT(match["online"]["snapshotsReceived"].get<int>(), 100);
    nlohmann::json ann, self;
    for (const nlohmann::json& p : match["players"]) (p["name"] == "Ann" ? ann : self) = p;
    ASSERT_TRUE(ann.is_object() && self.is_object()) << match.dump();
    EXPECT_EQ(self["id"], bobId);
    EXPECT_GE(self["deaths"].get<int>(), 1) << match.dump();
    EXPECT_GE(self["respawns"].get<int>(), 1);
    EXPECT_EQ(ann["score"], 1);
    EXPECT_GE(match["teams"][0]["score"].get<int>(), 1);
    EXPECT_GT(ann["shotsFired"].get<int>(), 0);
    EXPECT_LE(ann["shotsFired"].get<int>(), shotsByAnn);
    bool feedShowsKill = false;
    for (const nlohmann::json& line : match["online"]["feed"]) feedShowsKill |= line == "Ann killed Bob";
    EXPECT_TRUE(feedShowsKill) << match["online"]["feed"].dump();
}

// Waits (bounded in wall time) for a child to exit by itself; its exit status, or -1 after the time-out.
int WaitForExit(ChildProcess& child, std::chrono::seconds limit) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        int status = 0;
        if (::waitpid(child.pid, &status, WNOHANG) == child.pid) {
            child.pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        }
        std::this_thread::sleep_for(50ms);
    }
    return -1;
}

nlohmann::json ReadJson(const std::filesystem::path& p) { return nlohmann::json::parse(ReadFile(p), nullptr, false); }

// The players of a summary by name.
std::map<std::string, nlohmann::json> PlayersByName(const nlohmann::json& summary) {
    std::map<std::string, nlohmann::json> out;
    for (const nlohmann::json& p : summary["match"]["players"]) out[p["name"].get<std::string>()] = p;
    return out;
}

bool FeedHas(const nlohmann::json& summary, const std::string& text) {
    for (const nlohmann::json& line : summary["match"]["online"]["feed"])
        if (line.get<std::string>().find(text) != std::string::npos) return true;
    return false;
}

// Two client processes on a small map, each steered by the bot logic and driven by an input script
// that chats: each sees the other, the fight ends in kills on both screens, and the recording of one
// of them (the server's end included) replays to the same summary after the server has gone.
TEST_F(OnlineMatch, TwoClientProcessesSeeEachOtherAgreeOnTheScoresAndOneRecordingReplaysWithoutTheServer) {
    ::setenv("XDG_DATA_HOME", (dir / "xdg-data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (dir / "xdg-cache").c_str(), 1);
    std::optional<ChildProcess> server;
    const std::string address = StartServer(
        server, R"({"countdownLength": 1, "gameLength": 600, "drainSeconds": 0, "matches": [{"map": 0, "mode": 1}]})");
    ASSERT_FALSE(address.empty()) << "the server printed no port line";
    auto client = [&](const std::string& name, const std::string& alliance, const std::string& script, bool record) {
        std::vector<std::string> args{KESTRUNE_CLIENT_BINARY,
                                      "--headless",
                                      "--connect",
                                      address,
                                      "--name",
                                      name,
                                      "--alliance",
                                      alliance,
                                      "--bot-player",
                                      "--seconds",
                                      "75",
                                      "--input",
                                      std::string(KESTRUNE_TEST_DATA) + "/input/" + script,
                                      "--data-dir",
                                      (dir / name).string(),
                                      "--log",
                                      (dir / (name + ".log")).string(),
                                      "--summary",
                                      (dir / (name + ".json")).string()};
        if (record) {
            args.push_back("--record");
            args.push_back((dir / "ann.krec").string());
        }
        return std::make_unique<ChildProcess>(std::move(args), false);
    };
    const auto started = Clock::now();
    std::unique_ptr<ChildProcess> annProcess = client("Ann", "1", "online-ann.txt", true);
    std::unique_ptr<ChildProcess> bobProcess = client("Bob", "2", "online-bob.txt", false);
    // The match ends with its server, so that each client still holds the other's record at its end
    // (of two clients that stop by themselves, the one that stops last would have lost the other's).
    // The server stops once both consoles show both scripts' chat come back through it, and every
    // client that has fired shows on the other's console as a remote soldier firing (its shots
    // replayed there). A shot fired after the stop reaches nobody, so only the shooters that had
    // fired by then are asked about. A client's game time never runs ahead of the wall clock: stopping
    // by 66 s after the start leaves each one the 7 s of silence that bring its connection-lost popup
    // before its 75 s end.
    const auto chatBack = [](const std::string& log) {
        return log.find("feed: Ann: hello from Ann") != std::string::npos &&
               log.find("feed: Bob: hi Ann") != std::string::npos;
    };
    const auto fired = [](const std::string& log) { return log.find("local player fires") != std::string::npos; };
    const auto sawFire = [](const std::string& log) {
        return std::regex_search(log, std::regex("remote soldier [0-9]+ fires"));
    };
    bool ready = false, annFired = false, bobFired = false;
    std::string annLog, bobLog;
    while (!ready && Clock::now() < started + 66s) {
        std::this_thread::sleep_for(100ms);
        annLog = ReadFile(dir / "Ann.log");
        bobLog = ReadFile(dir / "Bob.log");
        annFired = fired(annLog);
        bobFired = fired(bobLog);
        // A shot already fired and not yet replayed is on its way: wait for it.
        ready =
            chatBack(annLog) && chatBack(bobLog) && (!annFired || sawFire(bobLog)) && (!bobFired || sawFire(annLog));
    }
    EXPECT_TRUE(ready) << "the chat, or a client's shots, did not reach the other client\n"
                       << annLog << "\n----\n"
                       << bobLog;
    server->Stop(SIGTERM);
    EXPECT_EQ(WaitForExit(*annProcess, 60s), 0) << "Ann's client did not end by itself\n" << ReadFile(dir / "Ann.log");
    EXPECT_EQ(WaitForExit(*bobProcess, 30s), 0) << "Bob's client did not end by itself\n" << ReadFile(dir / "Bob.log");

    const nlohmann::json ann = ReadJson(dir / "Ann.json"), bob = ReadJson(dir / "Bob.json");
    ASSERT_TRUE(ann.is_object() && bob.is_object()) << ReadFile(dir / "Ann.json") << ReadFile(dir / "Bob.json");
    const auto annSees = PlayersByName(ann), bobSees = PlayersByName(bob);
    ASSERT_TRUE(annSees.contains("Ann") && annSees.contains("Bob")) << ann["match"].dump();
    ASSERT_TRUE(bobSees.contains("Ann") && bobSees.contains("Bob")) << bob["match"].dump();
    for (const auto* view : {&ann, &bob}) {
        const nlohmann::json& online = (*view)["match"]["online"];
        SCOPED_TRACE(online.dump());
        EXPECT_EQ(online["snapshotsDropped"], 0);
        EXPECT_GT(online["snapshotsReceived"].get<int>(), 500);
        // The server's end showed the connection-lost popup, once the snapshots had stopped for 7 s.
        EXPECT_TRUE(online["gameStopped"].get<bool>());
        // The scripted chat of both, through the server.
        // The server's restart line, when it came before the close, is the last of the six-line
        // feed and may have pushed Ann's earlier chat out of it.
        EXPECT_TRUE(FeedHas(*view, "Ann: hello from Ann") || FeedHas(*view, "Server restarting"));
        EXPECT_TRUE(FeedHas(*view, "Bob: hi Ann"));
        // A kill on the feed is also in the server's scores and a death seen on this screen. Whether the
        // two bots meet within the minute depends on the machine's pace; the kill itself has a test of
        // its own (AKillThroughTheServer...).
        const int scored =
            (*view)["match"]["teams"][0]["score"].get<int>() + (*view)["match"]["teams"][1]["score"].get<int>();
        const int deaths =
            (*view)["match"]["teams"][0]["deaths"].get<int>() + (*view)["match"]["teams"][1]["deaths"].get<int>();
        if (FeedHas(*view, " killed ")) {
            EXPECT_GE(scored, 1);
            EXPECT_GE(deaths, 1);
        } else {
            EXPECT_EQ(scored, 0) << "a score without a kill on the feed";
        }
    }
    // Each client shows the other as a soldier that walked, and that fired when it had fired on its
    // own screen while the server ran (shots replayed from the reports).
    for (const auto& [remote, own, firedBeforeTheStop] :
         {std::tuple{&annSees.at("Bob"), &bobSees.at("Bob"), bobFired},
          std::tuple{&bobSees.at("Ann"), &annSees.at("Ann"), annFired}}) {
        SCOPED_TRACE(remote->dump());
        EXPECT_GT((*remote)["distanceWalked"].get<double>(), 5.0);
        if (firedBeforeTheStop) {
            EXPECT_GT((*own)["shotsFired"].get<int>(), 0);
            EXPECT_GT((*remote)["shotsFired"].get<int>(), 0);
        }
        EXPECT_FALSE((*remote)["botControls"].get<bool>());
    }
    EXPECT_EQ(annSees.at("Ann")["team"], 1);
    EXPECT_EQ(bobSees.at("Bob")["team"], 2);
    // Both screens agree on who scored what, give or take the kill of the last snapshot.
    EXPECT_NEAR(annSees.at("Ann")["score"].get<int>(), bobSees.at("Ann")["score"].get<int>(), 1);
    EXPECT_NEAR(annSees.at("Bob")["score"].get<int>(), bobSees.at("Bob")["score"].get<int>(), 1);
    // The own soldier's deaths are the other screen's deaths of its remote soldier.
    EXPECT_NEAR(annSees.at("Ann")["deaths"].get<int>(), bobSees.at("Ann")["deaths"].get<int>(), 1);

    // Ann's recording plays back the match without the server: the same summary, the same console.
    ChildProcess replay({KESTRUNE_CLIENT_BINARY, "--headless", "--replay", (dir / "ann.krec").string(), "--summary",
                         (dir / "replay.json").string(), "--log", (dir / "replay.log").string()},
                        false);
    ASSERT_EQ(WaitForExit(replay, 60s), 0);
    nlohmann::json recorded = ann, replayed = ReadJson(dir / "replay.json");
    ASSERT_TRUE(replayed.is_object());
    recorded.erase("wallSeconds");
    replayed.erase("wallSeconds");
    EXPECT_EQ(recorded, replayed) << nlohmann::json::diff(recorded, replayed).dump();
    EXPECT_EQ(ReadFile(dir / "replay.log"), ReadFile(dir / "Ann.log"));
}

// The server checks the vehicle numbers riders report against its own table of the maps: a vehicle
// the table lacks makes every state line of its rider "invalid format".
TEST(OnlineMaps, TheServerKnowsEveryMapsTanksAndPlanes) {
    const auto maps = LoadMatchMaps();
    ASSERT_TRUE(maps) << maps.error;
    for (const MapData& map : *maps.value) {
        SCOPED_TRACE(map.name);
        EXPECT_EQ(server::DefaultTanks(map.index), static_cast<int>(map.tanks.size()));
        EXPECT_EQ(server::DefaultPlanes(map.index), static_cast<int>(map.planes.size()));
    }
}

TEST_F(OnlineMatch, ARiderIsSeenBoardingLeavingAndBlowingUpItsVehicleOnTheOtherClient) {
    // The fourth match plays Desert, which has tanks and planes.
    ChildProcess server({KESTRUNE_SERVER_BINARY, "--port", "0", "--web-port", "0", "--drain-seconds", "0", "--threads",
                         "2", "--matches", "4"},
                        true);
    const auto first = server.FirstLine();
    ASSERT_TRUE(first) << "the server printed no port line";
    std::smatch m;
    ASSERT_TRUE(std::regex_search(*first, m, std::regex(R"(match ports [0-9]+ [0-9]+ [0-9]+ ([0-9]+))"))) << *first;
    const std::string address = "127.0.0.1:" + m[1].str();

    const std::filesystem::path bobLog = dir / "bob" / "console.log";
    ChildProcess bob(
        {KESTRUNE_CLIENT_BINARY, "--headless", "--connect", address, "--name", "Bob", "--alliance", "2", "--bot-player",
         "--data-dir", (dir / "bob").string(), "--log", bobLog.string(), "--seconds", "90"},
        false);

    ASSERT_TRUE(JoinAs(address, "Ann")) << "the match scene, its manager or its player is missing";
    ASSERT_TRUE(StepUntil([&] { return !nm->firstTime; }, 10s)) << "no snapshot arrived";
    ASSERT_NE(nm->map, nullptr);
    ASSERT_EQ(nm->map->mapName, "Desert");
    const std::string ann = "remote soldier " + std::to_string(nm->playerId);
    ASSERT_TRUE(StepUntil([&] { return ReadFile(bobLog).find(ann + " joined") != std::string::npos; }, 15s))
        << ReadFile(bobLog);
    SoldierAnimator* me = nm->player.get();
    auto bobSees = [&](const std::string& what) {
        return StepUntil([&] { return ReadFile(bobLog).find(ann + what) != std::string::npos; }, 15s);
    };
    auto board = [&](bool plane) {
        me->immuneTimer = 0;
        if (plane)
            me->nearbyPlane = nm->map->airplanes[0].get();
        else
            me->nearbyTank = nm->map->tanks[0].get();
        me->RideVehicle();
    };
    ASSERT_TRUE(StepUntil([&] { return !me->dying; }, 10s));

    board(false);
    ASSERT_TRUE(me->isVehicle);
    EXPECT_TRUE(bobSees(" boards tank 0")) << ReadFile(bobLog);
    me->RideVehicle();
    me->nearbyTank = nullptr;
    ASSERT_FALSE(me->isVehicle);
    EXPECT_TRUE(bobSees(" gets out")) << ReadFile(bobLog);

    // Over to the plane: the tank's volume withdraws its offer once she has left it.
    me->transform().SetPosition(nm->map->airplanes[0]->planeSetUp.getOutPoint->transform().position());
    for (int i = 0; i < 5; ++i) Frame();
    ASSERT_EQ(me->nearbyTank.get(), nullptr);
    board(true);
    ASSERT_TRUE(me->isPlane);
    EXPECT_TRUE(bobSees(" boards plane 0")) << ReadFile(bobLog);
    me->RideVehicle();  // out of a plane in flight: it blows up under him
    EXPECT_TRUE(me->diedFromVehicle);
    EXPECT_TRUE(bobSees("'s plane blew up")) << ReadFile(bobLog);

    EXPECT_FALSE(engine::Log::Contains("dropped snapshot"));
    EXPECT_EQ(ReadFile(bobLog).find("dropped snapshot"), std::string::npos);
}

}  // namespace
}  // namespace kestrune
