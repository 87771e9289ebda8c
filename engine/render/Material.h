#pragma once

#include "engine/math/Vector.h"
#include "engine/render/Texture.h"

#include <memory>

namespace engine {

// How a surface looks: a colour, optionally multiplied by a texture, lit by the scene's light unless unlit.
struct Material {
    Color color = Color::white();
    std::shared_ptr<Texture> mainTexture;
    bool unlit = false;
};

}  // namespace engine
