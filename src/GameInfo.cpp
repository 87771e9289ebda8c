#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/log/Log.h"
#include "engine/platform/Runner.h"
#include "engine/render/Camera.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "src/Game.h"
#include "src/LaunchOptions.h"
#include "src/match/MatchSeed.h"
#include "src/match/NetworkManager.h"
#include "src/profile/MyPlayerPrefs.h"
#include "src/scenes/AssetFile.h"
#include "src/scenes/MatchScene.h"
#include "src/soldier/SoldierTemplate.h"

namespace kestrune {

namespace {

constexpr int defaultBotCount = 8;

// Stands where the main menu will: leaving a match ends the game instead of showing an empty screen.
struct EndOfGame final : engine::Component {
    void Start() override {
        engine::Log::Write("left the match: there is no main menu yet, so the game ends");
        engine::Application::Quit();
    }
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Terminal columns, not bytes: a Chinese character (three bytes from U+1100 up) takes two columns,
// so columns of Chinese names line up too.
std::size_t DisplayLength(const std::string& s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if ((c & 0xC0) == 0x80) continue;
        n += c >= 0xE1 ? 2 : 1;
    }
    return n;
}

}  // namespace

void RegisterGame(engine::World& world) {
    world.RegisterScene(0, "Menu", [](engine::World& w) { w.CreateObject("EndOfGame")->AddComponent<EndOfGame>(); });
    RegisterMatchScene(world);
}

int PrepareLaunch(engine::World&, const LaunchOptions& options) {
    if (!options.connect.empty()) {
        std::fputs("kestrune: online play is not available in this build yet; use --offline.\n", stderr);
        return -1;
    }
    SetMatchSeedOverride(options.seed);

    // Until the main menu exists every start is an offline match, set up as the offline lobby would.
    MyPlayerPrefs::SetInt("singlePlayer", 1);
    MyPlayerPrefs::SetInt("botCount", options.bots.value_or(defaultBotCount));
    MyPlayerPrefs::SetInt("spMap", options.map.value_or(0));
    MyPlayerPrefs::SetInt("spGameMode", options.mode.value_or(0));
    MyPlayerPrefs::SetInt("alliance", options.alliance.value_or(0));
    MyPlayerPrefs::SetInt("difficulty", options.difficulty.value_or(MyPlayerPrefs::GetInt("difficulty")));
    if (options.botPlayer) MyPlayerPrefs::SetInt("bot", 1);
    if (!options.name.empty()) MyPlayerPrefs::SetString("playerName", options.name);
    if (MyPlayerPrefs::GetString("playerName").empty()) MyPlayerPrefs::SetString("playerName", "Player");

    // A missing or broken data file stops here with its message; the scene never half-builds.
    auto assets = LoadMatchAssets();
    if (!assets) {
        engine::Log::Write(assets.error);
        std::fprintf(stderr, "kestrune: %s\n", assets.error.c_str());
        return -1;
    }
    if (auto soldier = LoadSoldierAssets(); !soldier) {
        engine::Log::Write(soldier.error);
        std::fprintf(stderr, "kestrune: %s\n", soldier.error.c_str());
        return -1;
    }
    SetMatchAssets(std::move(*assets.value));
    return matchSceneIndex;
}

std::string ScoreboardText(engine::World& world) {
    NetworkManager* nm = FindNetworkManager(world);
    if (!nm || !nm->score1 || !nm->score2) return {};
    const auto names = Lines(nm->score1->text), scores = Lines(nm->score2->text);
    std::size_t width = 0;
    for (const auto& n : names) width = std::max(width, DisplayLength(n));
    std::string out;
    for (std::size_t i = 0; i < std::max(names.size(), scores.size()); ++i) {
        const std::string name = i < names.size() ? names[i] : "";
        const std::string score = i < scores.size() ? scores[i] : "";
        std::string line = name;
        if (!score.empty()) line += std::string(width - DisplayLength(name) + 2, ' ') + score;
        out += line + "\n";
    }
    return out;
}

void FinishHeadlessRun(engine::World& world) {
    const std::string board = ScoreboardText(world);
    if (!board.empty()) std::fputs(board.c_str(), stdout);
}

}  // namespace kestrune
