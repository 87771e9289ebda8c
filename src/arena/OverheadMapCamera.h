#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

#include <vector>

namespace engine {
class Camera;
class RawImage;
}  // namespace engine

namespace kestrune {

// Decides when the overhead map's camera draws its picture. Drawing the whole map from above
// every frame cost a quarter of a software-rendered frame, for a picture a few hundred pixels
// wide whose dots move a pixel in a tenth of a second. So the camera draws at most once every
// redrawInterval seconds of game time (not at all while the game stands still), and only while
// one of the HUD's maps shows the picture. A map shown again is redrawn at once.
class OverheadMapCamera final : public engine::Component {
public:
    float redrawInterval = 0.1f;
    // The HUD's maps that show this camera's picture.
    std::vector<engine::Ref<engine::RawImage>> displays;

    void Start() override;
    // After the frame's movement, so the picture drawn this frame shows where things ended up.
    void LateUpdate() override;

private:
    bool Shown() const;
    engine::Camera* camera = nullptr;
    double drawnAt = 0;
    bool wasShown = false;
};

}  // namespace kestrune
