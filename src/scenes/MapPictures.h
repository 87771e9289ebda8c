#pragma once

#include "engine/math/Vector.h"
#include "engine/render/Texture.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace engine {
class Camera;
class Image;
class World;
}  // namespace engine

namespace kestrune {

struct MapData;

// Films a map's scenery while its picture is on show, circling it slowly so that the player sees
// the place from every side; off show it draws nothing.
class MapPictureCamera final : public engine::Component {
public:
    engine::Ref<engine::Camera> camera;
    engine::Ref<engine::Image> display;
    engine::Vector3 centre;  // the point circled, in the world
    float distance = 60;     // from the centre
    float elevation = 33;    // degrees above the map
    float lift = 0;          // the camera looks this far above the centre, so a strip of sky shows
    float heading = 35;      // degrees about the vertical, growing as it circles
    float degreesPerSecond = 6;

    void LateUpdate() override;
    // Puts the camera where `heading` says, looking at the centre.
    void Place();
};

// A picture of the map drawn from the map's own blocks: its scenery is built far below the screen's
// own view (`slot` keeps maps apart) and a camera of its own draws it into a texture while `display`
// shows it. The map's name is the caller's to show.
engine::Sprite MapPicture(engine::World& world, const MapData& map, engine::Ref<engine::Image> display, int slot);

}  // namespace kestrune
