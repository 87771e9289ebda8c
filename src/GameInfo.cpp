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
#include "src/assets/AssetFile.h"
#include "src/frontend/CustomizeControlsUI.h"
#include "src/frontend/SettingsManager.h"
#include "src/frontend/WeaponsManager.h"
#include "src/match/BotPlayer.h"
#include "src/match/MatchSeed.h"
#include "src/match/NetworkManager.h"
#include "src/match/Scoreboard.h"
#include "src/profile/ConnectUrl.h"
#include "src/profile/FirstStart.h"
#include "src/profile/MyPlayerPrefs.h"
#include "src/scenes/ClassicScene.h"
#include "src/scenes/ControlsEditorScene.h"
#include "src/scenes/LoadoutScene.h"
#include "src/scenes/MatchScene.h"
#include "src/scenes/MenuScene.h"
#include "src/scenes/ShopScene.h"
#include "src/soldier/SoldierTemplate.h"
#include "src/vehicles/ParachuteController.h"

namespace kestrune {

namespace {

constexpr int defaultBotCount = 8;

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
    RegisterMenuScenes(world);
    RegisterShopScene(world);
    RegisterMatchScene(world);
    RegisterLoadoutScene(world);
    RegisterControlsEditorScene(world);
    // Spawned by name wherever a rider bails out of a plane, in every scene.
    RegisterParachuteTemplate(world);
    RegisterClassicScene(world);
}

int PrepareLaunch(engine::World&, const LaunchOptions& options) {
    SetMatchSeedOverride(options.seed);
    ApplyMasterVolume();
    SetBotPlayerForThisRun(options.botPlayer);

    // A quick start (--offline, its match options, or --loadout, whose Play starts that match) sets up
    // the offline match as the lobby would, --connect the join as the server browser would; a plain
    // start opens the main menu, which hands over the values itself. What is handed over goes in one
    // write: a data folder that cannot take it stops the start here, where a match started anyway
    // would read none of it.
    const bool quickStart = options.offline || options.loadout || options.bots || options.map || options.mode ||
                            options.difficulty || options.alliance || !options.connect.empty();
    PlayerPrefsData prefs = MyPlayerPrefs::LoadData();
    ApplyFirstStartValues(prefs);
    if (!options.webHost.empty()) {
        prefs.SetString(webHostKey, options.webHost);
        for (const char* key : serverListHostKeys) prefs.SetString(key, options.webHost);
    }
    if (quickStart) {
        // Joining a server, as the server browser would hand it over; the match checks the address.
        if (!options.connect.empty()) {
            prefs.SetInt("singlePlayer", 0);
            prefs.SetString("ip", options.connect);
            // The side the URL carries is alliance − 1; the main menu only ever stores 1 or 2.
            if (options.alliance || prefs.GetInt("alliance") < 1)
                prefs.SetInt("alliance", options.alliance.value_or(1));
        } else {
            prefs.SetInt("singlePlayer", 1);
            prefs.SetInt("alliance", options.alliance.value_or(0));
        }
        prefs.SetInt("botCount", options.bots.value_or(defaultBotCount));
        prefs.SetInt("spMap", options.map.value_or(0));
        prefs.SetInt("spGameMode", options.mode.value_or(0));
        if (options.difficulty) prefs.SetInt("difficulty", *options.difficulty);
        if (!options.name.empty()) prefs.SetString("playerName", options.name);
        if (prefs.GetString("playerName").empty()) prefs.SetString("playerName", "Player");
    }
    const bool handOver = quickStart || !options.webHost.empty();
    if (std::string why; handOver && !MyPlayerPrefs::SaveData(prefs, &why)) {
        std::fprintf(stderr, "kestrune: cannot start: the data folder %s cannot keep the settings (%s)\n",
                     MyPlayerPrefs::GetDataPath().c_str(), why.c_str());
        return -1;
    }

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
    if (options.classic) {
        if (auto classic = LoadClassicAssets(); !classic) {
            std::fprintf(stderr, "kestrune: %s\n", classic.error.c_str());
            return -1;
        }
        return classicSceneIndex;
    }
    if (options.loadout) {
        if (auto loadout = LoadLoadoutAssets(); !loadout) {
            std::fprintf(stderr, "kestrune: %s\n", loadout.error.c_str());
            return -1;
        }
        return loadoutSceneIndex;
    }
    if (options.controlsEditor) return customizeControlsSceneIndex;
    if (!quickStart) {
        if (auto menu = LoadMenuAssets(); !menu) {
            std::fprintf(stderr, "kestrune: %s\n", menu.error.c_str());
            return -1;
        }
        return 0;
    }
    return matchSceneIndex;
}

std::string ScoreboardText(engine::World& world) {
    NetworkManager* nm = FindNetworkManager(world);
    if (!nm) return {};
    const std::vector<ScoreboardRow> rows = ScoreboardRows(*nm);
    std::size_t width = 0;
    for (const auto& row : rows) width = std::max(width, DisplayLength(row.name));
    std::string out;
    for (const auto& [name, score] : rows) {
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
