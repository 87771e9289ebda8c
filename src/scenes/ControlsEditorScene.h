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

// The phone's HUD is laid out for a screen this many canvas units high (the canvas scales to fit),
// on the editor as in the match, so that a stored position means the same on both.
inline constexpr float handheldLayoutHeight = 720;

// Registers the layout editor (customizeControlsSceneIndex): the phone's controls of the HUD file
// over a plain background, a Reset and a Back button (Back goes to the main menu).
void RegisterControlsEditorScene(engine::World& world);

}  // namespace kestrune
