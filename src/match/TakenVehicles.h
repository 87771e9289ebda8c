#pragma once

#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace engine {
class GameObject;
class TextMesh;
class SpriteRenderer;
class Text;
}  // namespace engine

namespace kestrune {

class NetworkManager;
class Map;

// A tank or plane that someone rides looks taken: a "Taken" tag over it, a mark under its place on
// the overhead map, and, for the local player standing where "Get in" would be offered, "Taken" in
// that button's place. Boarding stays as it is: a ridden vehicle is still never offered.
class TakenVehicles final : public engine::Component {
public:
    engine::Ref<NetworkManager> manager;
    // The HUD's "Taken" pad where the get-in button stands, and its label.
    engine::Ref<engine::GameObject> takenNotice;

    void Start() override;
    void LateUpdate() override;

    // The vehicles ridden now, their markers shown: for tests and the summary of what is seen.
    int shownMarkers() const { return shown; }

private:
    struct Marker {
        engine::Ref<engine::GameObject> vehicle;
        engine::Ref<engine::GameObject> tag;   // over the vehicle, seen by the player's camera
        engine::Ref<engine::GameObject> icon;  // high above it, seen by the overhead map's camera
        float height = 3;
    };
    std::vector<Marker> markers;
    engine::Ref<Map> builtFor;
    void MakeMarkers(Map& map);
    int shown = 0;
};

}  // namespace kestrune
