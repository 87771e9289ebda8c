#pragma once

#include <memory>
#include <vector>

#include "src/scenes/HudAsset.h"
#include "src/scenes/MapAsset.h"
#include "src/scenes/PopupAsset.h"

namespace engine {
class World;
}

namespace kestrune {

struct WeaponSpec;

// The controls of the main menu and of the offline lobby, read and checked before a scene loads.
struct MenuAssets {
    std::vector<HudElement> menu;
    std::vector<HudElement> lobby;
    std::vector<HudElement> settings;
    std::vector<HudElement> servers;
    std::vector<PopupSpec> popups;
    // The maps the lobby offers, in option order, for their pictures.
    std::vector<MapData> maps;
    // The weapons the preview soldier can hold, by id (null in gaps).
    std::vector<std::shared_ptr<const WeaponSpec>> weapons;
};

AssetResult<MenuAssets> LoadMenuAssets();

// Registers the main menu (build index 0), the offline lobby and the settings screen.
void RegisterMenuScenes(engine::World& world);
// "Canvas" with the controls of assets/ui/menu.json and "MenuMaster" with the profile holder and
// the MenuManager.
void BuildMainMenuScene(engine::World& world, const MenuAssets& assets);
// "Canvas" with the controls of assets/ui/lobby.json and "Lobby" with the SPLobbyManager.
void BuildOfflineLobbyScene(engine::World& world, const MenuAssets& assets);
// "Canvas" with the controls of assets/ui/settings.json and "Settings" with the SettingsManager.
void BuildSettingsScene(engine::World& world, const MenuAssets& assets);
// "Canvas" with the controls of assets/ui/servers.json and "ServerBrowser" with the ServersSelect.
void BuildServerBrowserScene(engine::World& world, const MenuAssets& assets);

}  // namespace kestrune
