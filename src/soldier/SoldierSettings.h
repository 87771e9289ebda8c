#pragma once

// Settings keys the soldier reads, written by the menus through the settings store.
namespace kestrune::soldier_keys {

inline constexpr const char* mainGun = "mainGun";
inline constexpr const char* pistol = "pistol";
inline constexpr const char* chosenPerk = "chosenPerk";
inline constexpr const char* leaning = "leaning";
inline constexpr const char* aiming = "aiming";
inline constexpr const char* thirdPerson = "thirdPerson";

}  // namespace kestrune::soldier_keys
