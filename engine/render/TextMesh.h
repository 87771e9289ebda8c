#pragma once

#include "engine/math/Matrix4x4.h"
#include "engine/math/Rect.h"
#include "engine/render/Painter2D.h"
#include "engine/render/Texture.h"
#include "engine/scene/Component.h"

#include <string>
#include <vector>

namespace engine {

class Camera;

// Text in the world (name tags over heads): laid out in its object's XY plane and read from the
// object's -Z side, like a sprite, in the default font (Latin, with the CJK font for the
// characters it lacks, loaded only when a text has one). Drawn after the opaque scene, hidden by
// whatever stands in front of it, on its object's layer.
class TextMesh final : public Component {
public:
    std::string text;  // UTF-8; '\n' breaks lines
    Color color = Color::white();
    // World height of one em at scale 1 (a line is a little taller).
    float characterSize = 0.25f;
    // Pixel size the glyphs are drawn at: how sharp they stay up close, not how big they are.
    float fontSize = 32;
    bool bold = false;
    // Which point of the text block sits at the object's position; lines align the same way.
    TextAnchor anchor = TextAnchor::MiddleCenter;
    // Turn to the camera's rotation every frame, upright on screen whichever way it looks.
    bool billboard = false;
    // A plain rectangle behind the text, `backgroundPadding` world units beyond it; alpha 0: none.
    Color backgroundColor = Color::clear();
    Vector2 backgroundPadding = {0.08f, 0.04f};

    struct Glyph {
        Rect quad;  // in the text's plane: world units at scale 1, x right, y up, from the anchor point
        Rect uv;    // in the font atlas
        const Texture* atlas = nullptr;  // the Latin font's, or the CJK font's for the glyphs it draws
    };
    struct Layout {
        std::vector<Glyph> glyphs;
        Rect bounds;      // the laid-out text block
        Rect background;  // bounds with the padding
    };
    // Empty when the text is empty or the font is missing. Adds missing glyphs to the font atlas.
    Layout LayOut() const;

    // Local (layout) space to world, for drawing through `camera`.
    Matrix4x4 LocalToWorldFor(const Camera& camera) const;
    // Whether drawing through `camera` could put pixels on screen: enabled and active, on a layer
    // the camera sees, something to show, and its bounds inside the camera's view.
    bool IsVisibleTo(const Camera& camera) const;

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
