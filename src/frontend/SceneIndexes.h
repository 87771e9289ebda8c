#pragma once

namespace kestrune {

// Build indexes of the screens the menus open. The match (1) and the loadout screen (3) keep
// theirs next to their builders.
inline constexpr int mainMenuSceneIndex = 0;
inline constexpr int serverBrowserSceneIndex = 2;
inline constexpr int settingsSceneIndex = 4;
inline constexpr int offlineLobbySceneIndex = 5;
inline constexpr int shopSceneIndex = 6;
// The touch-layout editor (CustomizeControlsUI); the settings screen's button leads there.
inline constexpr int customizeControlsSceneIndex = 7;
// The classic first-person soldier's own scene; the main menu's Classic button and --classic open it.
inline constexpr int classicSceneIndex = 8;

}  // namespace kestrune
