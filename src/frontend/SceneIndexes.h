#pragma once

namespace kestrune {

// Build indexes of the screens the menus open. The match (1) and the loadout screen (3) keep
// theirs next to their builders.
inline constexpr int mainMenuSceneIndex = 0;
inline constexpr int serverBrowserSceneIndex = 2;
inline constexpr int settingsSceneIndex = 4;
inline constexpr int offlineLobbySceneIndex = 5;
inline constexpr int shopSceneIndex = 6;
// Registered by the touch-layout editor; the settings screen's button leads there.
inline constexpr int touchLayoutEditorSceneIndex = 7;

}  // namespace kestrune
