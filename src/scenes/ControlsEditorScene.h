#pragma once

namespace engine {
class World;
}

namespace kestrune {

// The phone's movable controls by their HUD ids, in the order of their stored layout keys: 1 is the
// joystick (kept on the left half), 2 the right fire button (kept on the right half).
inline constexpr const char* movableControls[] = {
    "FireLeft",       "Joystick",        "FireRight",     "JumpButton",    "CrouchButton", "ReloadButton",  "AimButton",
    "LeanLeftButton", "LeanRightButton", "Weapon1Button", "Weapon2Button", "MeleeButton",  "GrenadeButton", "MapButton",
};

// Registers the layout editor (customizeControlsSceneIndex): the phone's controls of the HUD file
// over a plain background, a Reset and a Back button (Back goes to the main menu).
void RegisterControlsEditorScene(engine::World& world);

}  // namespace kestrune
