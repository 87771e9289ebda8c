// An online match end to end on loopback: the real kestrune-server on free ports, one kestrune client
// in its own process (headless, bot-steered) and one client in this process, steered by scripted
// input so that it walks. Every wait is bounded in wall time and every process is killed at the end.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/input/Input.h"
#include "engine/log/Log.h"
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
#include "src/match/WireFormat.h"
#include "src/scenes/MapAsset.h"
#include "src/soldier/SoldierAnimator.h"
#include "src/vehicles/PlaneController.h"
#include "src/vehicles/TankController.h"
#include "tests/game/match/TestSettings.h"

namespace kestrune {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A child process with its standard output on a pipe (or discarded).
class Child {
public:
    Child(std::vector<std::string> args, bool capture) {
        int out[2] = {-1, -1};
        if (capture && ::pipe(out) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            if (capture) {
                ::dup2(out[1], STDOUT_FILENO);
                ::close(out[0]);
                ::close(out[1]);
            } else {
                std::freopen("/dev/null", "w", stdout);
            }
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        if (capture) {
            ::close(out[1]);
            fd = out[0];
        }
    }
    ~Child() {
        Stop(SIGKILL);
        if (fd >= 0) ::close(fd);
    }
    // The first line of its output, or nothing after the time-out.
    std::optional<std::string> FirstLine(std::chrono::milliseconds timeout = 5000ms) {
        std::string pending;
        const auto deadline = Clock::now() + timeout;
        while (pending.find('\n') == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
            char buffer[1024];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) return std::nullopt;
            pending.append(buffer, static_cast<std::size_t>(n));
        }
        return pending.substr(0, pending.find('\n'));
    }
    void Stop(int signal) {
        if (pid <= 0) return;
        ::kill(pid, signal);
        for (int i = 0; i < 500; ++i) {
            if (::waitpid(pid, nullptr, WNOHANG) == pid) {
                pid = -1;
                return;
            }
            std::this_thread::sleep_for(10ms);
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }

    pid_t pid = -1;
    int fd = -1;
};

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
    int RemoteWithSoldier() const {
        for (const auto& [key, record] : nm->playerInformation)
            if (record.player) return key;
        return -1;
    }
};

TEST_F(OnlineMatch, TwoClientsSeeEachOtherFollowTheServerAndNoticeDepartures) {
    Child server({KESTRUNE_SERVER_BINARY, "--port", "0", "--web-port", "0", "--threads", "2"}, true);
    const auto first = server.FirstLine();
    ASSERT_TRUE(first) << "the server printed no port line";
    std::smatch m;
    ASSERT_TRUE(std::regex_search(*first, m, std::regex(R"(match ports ([0-9]+))"))) << *first;
    const std::string address = "127.0.0.1:" + m[1].str();

    const std::filesystem::path bobLog = dir / "bob" / "console.log";
    Child bob({KESTRUNE_CLIENT_BINARY, "--headless", "--connect", address, "--name", "Bob", "--alliance", "2",
               "--bot-player", "--data-dir", (dir / "bob").string(), "--log", bobLog.string(), "--seconds", "90"},
              false);

    LaunchOptions options;
    options.headless = true;
    options.connect = address;
    options.name = "Ann";
    options.seed = 7;
    RegisterGame(world);
    const int scene = PrepareLaunch(world, options);
    ASSERT_EQ(scene, 1);
    ASSERT_TRUE(world.LoadSceneNow(scene));
    nm = FindNetworkManager(world);
    ASSERT_NE(nm, nullptr);
    ASSERT_NE(nm->player, nullptr);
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
    EXPECT_LT((bobSoldier->transform().position() - nm->playerInformation[bobId].position).magnitude(), 2.0f);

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
    ASSERT_NE(nm->timerText, nullptr);
    EXPECT_EQ(nm->timerText->text, TimerText(nm->gameTimer));
    ASSERT_NE(nm->score1, nullptr);
    EXPECT_NE(nm->score1->text.find("Team 1"), std::string::npos) << nm->score1->text;
    EXPECT_NE(nm->score1->text.find("Team 2"), std::string::npos) << nm->score1->text;
    EXPECT_NE(nm->score1->text.find("Ann"), std::string::npos) << nm->score1->text;
    EXPECT_NE(nm->score1->text.find("Bob"), std::string::npos) << nm->score1->text;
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
    Child server({KESTRUNE_SERVER_BINARY, "--port", "0", "--web-port", "0", "--threads", "2", "--matches", "4"}, true);
    const auto first = server.FirstLine();
    ASSERT_TRUE(first) << "the server printed no port line";
    std::smatch m;
    ASSERT_TRUE(std::regex_search(*first, m, std::regex(R"(match ports [0-9]+ [0-9]+ [0-9]+ ([0-9]+))"))) << *first;
    const std::string address = "127.0.0.1:" + m[1].str();

    const std::filesystem::path bobLog = dir / "bob" / "console.log";
    Child bob({KESTRUNE_CLIENT_BINARY, "--headless", "--connect", address, "--name", "Bob", "--alliance", "2",
               "--bot-player", "--data-dir", (dir / "bob").string(), "--log", bobLog.string(), "--seconds", "90"},
              false);

    LaunchOptions options;
    options.headless = true;
    options.connect = address;
    options.name = "Ann";
    options.seed = 7;
    RegisterGame(world);
    ASSERT_EQ(PrepareLaunch(world, options), 1);
    ASSERT_TRUE(world.LoadSceneNow(1));
    nm = FindNetworkManager(world);
    ASSERT_NE(nm, nullptr);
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
