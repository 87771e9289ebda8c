// Joining a server from the match scene built from the assets: the loading screen says what it waits
// for and covers the window; a transport that fails before the first snapshot brings the
// connection-lost popup at once, while a server that answers nothing useful keeps the wait.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "src/arena/MatchHud.h"
#include "src/frontend/Popup.h"
#include "src/match/NetworkManager.h"
#include "src/profile/MyPlayerPrefs.h"
#include "tests/engine/net/LoopbackServer.h"
#include "tests/game/scenes/MatchSceneFixture.h"

namespace kestrune {
namespace {

using namespace std::chrono_literals;

class ConnectFailure : public test::MatchScene {
protected:
    void Join(const std::string& address, const char* language = "English") {
        MyPlayerPrefs::SetString("language", language);
        LaunchOptions o;
        o.headless = true;
        o.connect = address;
        o.name = "Ann";
        Load(o);
    }
    // Frames (with a little wall time each, for the transport) until the condition holds or the wall
    // time runs out; the wall time it took.
    std::optional<std::chrono::duration<double>> FramesUntil(const std::function<bool()>& done,
                                                             std::chrono::milliseconds limit) {
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < limit) {
            Step();
            if (done()) return std::chrono::steady_clock::now() - start;
            std::this_thread::sleep_for(2ms);
        }
        return std::nullopt;
    }
    Popup* ShownPopup() const {
        for (Popup* p : world.FindObjectsOfType<Popup>())
            if (p->gameObject().activeInHierarchy()) return p;
        return nullptr;
    }
    std::vector<std::string> PopupButtons() const {
        std::vector<std::string> labels;
        if (Popup* p = ShownPopup())
            for (engine::Button* b : p->GetComponentsInChildren<engine::Button>())
                if (auto* t = b->GetComponentInChildren<engine::Text>()) labels.push_back(t->text);
        return labels;
    }
    // The loading screen is over the whole window and drawn over the rest of the HUD.
    void ExpectLoadingScreenCovers(const std::string& text) {
        engine::Image* screen = nm->Hud().loadingScreen.get();
        ASSERT_NE(screen, nullptr);
        const engine::Rect r = engine::RectOf(screen->gameObject()).pixelRect();
        EXPECT_LE(r.xMin(), 0);
        EXPECT_LE(r.yMin(), 0);
        EXPECT_GE(r.xMax(), 1280);
        EXPECT_GE(r.yMax(), 720);
        engine::Transform* canvas = screen->transform().parent();
        ASSERT_NE(canvas, nullptr);
        // Only a popup (the refusal may already have brought it) is drawn over it.
        bool after = false;
        for (int i = 0; i < canvas->childCount(); ++i) {
            engine::Transform* child = canvas->GetChild(i);
            if (after) {
                EXPECT_NE(child->gameObject().GetComponent<Popup>(), nullptr)
                    << child->gameObject().name << " is drawn over it";
            }
            after = after || child == &screen->transform();
        }
        auto* label = screen->GetComponentInChildren<engine::Text>();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text, text);
    }
};

class ConnectFailureIn : public ConnectFailure, public ::testing::WithParamInterface<const char*> {};

TEST_P(ConnectFailureIn, NothingListeningBringsTheConnectionLostPopupAtOnce) {
    const std::string language = GetParam();
    const std::string address = "127.0.0.1:" + std::to_string(engine::testing::LoopbackServer::RefusedPort());
    Join(address, language.c_str());
    Step();
    ExpectLoadingScreenCovers((language == "Chinese" ? "正在连接 " : "Connecting to ") + address + "…");
    const auto took = FramesUntil([&] { return ShownPopup() != nullptr; }, 4000ms);
    ASSERT_TRUE(took) << "no popup";
    EXPECT_LT(took->count(), 2.0);
    EXPECT_TRUE(nm->gameStopped);
    EXPECT_EQ(PopupButtons().size(), 2u) << "Rejoin and Leave";
    for (int frame = 0; frame < 30; ++frame) Step();
    EXPECT_EQ(world.FindObjectsOfType<Popup>().size(), 1u) << "the popup comes once";
}

INSTANTIATE_TEST_SUITE_P(Languages, ConnectFailureIn, ::testing::Values("English", "Chinese"));

// A server that takes the connection but never sends a snapshot keeps the loading screen (it may
// be slow); once the connection closes, nothing more can come and the popup says so.
TEST_F(ConnectFailure, AServerThatSaysNothingUsefulKeepsTheWaitUntilItCloses) {
    std::optional<engine::testing::LoopbackServer> server{std::in_place};
    const std::string address = "127.0.0.1:" + std::to_string(server->port());
    Join(address);
    // It echoes the id request: not an id message, so the player keeps waiting.
    ASSERT_TRUE(FramesUntil([&] { return server->Events().size() >= 3; }, 4000ms));
    for (int frame = 0; frame < 60; ++frame) Step();
    EXPECT_EQ(ShownPopup(), nullptr);
    EXPECT_FALSE(nm->gameStopped);
    ExpectLoadingScreenCovers("Connecting to " + address + "…");
    server.reset();
    const auto took = FramesUntil([&] { return ShownPopup() != nullptr; }, 4000ms);
    ASSERT_TRUE(took) << "no popup after the server closed";
    EXPECT_LT(took->count(), 2.0);
}

}  // namespace
}  // namespace kestrune
