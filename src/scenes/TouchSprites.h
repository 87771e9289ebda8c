#pragma once

#include <string_view>

#include "engine/render/Texture.h"

namespace kestrune {

// The pictures of the phone's on-screen controls, drawn in code the first time each is shown
// (engine::Texture::MakePixels; a desktop, which drops those controls, never draws them) and
// shared from then on: round pads for the buttons, the fire buttons and the joystick with its
// knob and arrow, and a white icon for every button. HUD files name them in "sprite".
bool IsTouchSprite(std::string_view name);
// The picture of that name; a sprite without a texture (a plain rectangle) for an unknown name.
engine::Sprite TouchSprite(std::string_view name);

}  // namespace kestrune
