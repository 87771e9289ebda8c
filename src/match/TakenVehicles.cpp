/*
 * Each frame LateUpdate looks up who rides each vehicle, then shows, hides and moves a world tag
 * and a map mark for it. MakeMarkers creates these objects hidden when the manager first has a
 * map, or has a different one, and builtFor remembers which map that was. InsideOffer tests
 * whether the local soldier stands in a taken vehicle's detection box, and the results are
 * gathered into one shared notice.
 */
#include "src/match/TakenVehicles.h"

#include <cmath>

#include "engine/render/MeshRenderer.h"
#include "engine/render/TextMesh.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Text.h"
#include "src/match/Map.h"
#include "src/match/NetworkManager.h"
#include "src/models/Layers.h"
#include "src/profile/CustomFunctions.h"
#include "src/soldier/SoldierAnimator.h"
#include "src/vehicles/PlaneController.h"
#include "src/vehicles/TankController.h"
#include "src/vehicles/VehicleCommon.h"

namespace kestrune {

namespace {

// Below the soldiers' own icons (53.1 up), so a team-mate's icon stays on top of its tank's mark.
constexpr float kMapMarkHeight = 52.6f;

// The point lies in the vehicle's detection box: where the get-in button would be offered.
bool InsideOffer(const engine::GameObject& vehicle, engine::Vector3 point) {
    // Kept between calls, so the per-frame test can reuse the vector's storage.
    thread_local std::vector<DetectionVolume*> volumes;
    vehicle.GetComponentsInChildren(volumes);
    for (const DetectionVolume* volume : volumes) {
        const engine::Transform& t = volume->transform();
        // Turning the offset by the inverse rotation brings the point into the box's own axes, so
        // a rotated box needs only one comparison per axis.
        const engine::Vector3 local = engine::Quaternion::Inverse(t.rotation()) * (point - t.position());
        // colSize is used as half extents: {2, 1, 3} covers 4 by 2 by 6 units around the centre.
        const engine::Vector3 half = volume->colSize;
        if (std::abs(local.x) <= half.x && std::abs(local.y) <= half.y && std::abs(local.z) <= half.z) return true;
    }
    return false;
}

}  // namespace

void TakenVehicles::Start() {
    if (takenNotice) takenNotice->SetActive(false);
}

// Online the map is known only once the server has given the id, so the markers are made then.
void TakenVehicles::MakeMarkers(Map& map) {
    // Without this, LateUpdate would build a new set of markers every frame.
    builtFor = &map;
    const std::string label = CustomFunctions::TranslateText("Taken");
    auto add = [&](engine::GameObject* vehicle, float height) {
        // An empty slot in the map's vehicle lists gets no marker.
        if (!vehicle) return;
        engine::World& world = gameObject().world();
        Marker marker;
        marker.vehicle = vehicle;
        marker.height = height;
        engine::GameObject* tag = world.CreateObject("TakenTag");
        auto* text = tag->AddComponent<engine::TextMesh>();
        text->text = label;
        text->characterSize = 0.3f;
        text->billboard = true;
        text->color = {1, 0.75f, 0.3f, 1};
        text->backgroundColor = {0, 0, 0, 0.45f};
        tag->SetLayer(kNameTagLayer);
        // Hidden until LateUpdate finds a rider and gives it a position.
        tag->SetActive(false);
        engine::GameObject* icon = world.CreateObject("TakenMapMark");
        auto* mark = icon->AddComponent<engine::SpriteRenderer>();
        mark->size = {4.5f, 4.5f};
        mark->color = {1, 0.45f, 0.1f, 0.9f};
        icon->SetLayer(kMapIconLayer);
        // Laid flat, to face a camera that looks straight down.
        icon->transform().SetRotation(engine::Quaternion::Euler(90, 0, 0));
        icon->SetActive(false);
        marker.tag = tag;
        marker.icon = icon;
        markers.push_back(std::move(marker));
    };
    for (const auto& tank : map.tanks) add(tank ? &tank->gameObject() : nullptr, 3.4f);
    for (const auto& plane : map.airplanes) add(plane ? &plane->gameObject() : nullptr, 3.0f);
}

void TakenVehicles::LateUpdate() {
    NetworkManager* m = manager.get();
    SoldierAnimator* local = m ? m->player.get() : nullptr;
    // Compares the map object itself, so the markers are made once for each map.
    if (m && m->map && builtFor.get() != m->map.get()) MakeMarkers(*m->map);
    shown = 0;
    bool besideTaken = false;
    for (Marker& marker : markers) {
        engine::GameObject* vehicle = marker.vehicle.get();
        SoldierAnimator* rider = nullptr;
        if (!vehicle) continue;
        // interactingWith is tested first, so Rider is asked only of a vehicle in use.
        if (auto* tank = vehicle->GetComponent<TankController>(); tank && tank->interactingWith)
            rider = tank->Rider();
        else if (auto* plane = vehicle->GetComponent<PlaneController>(); plane && plane->interactingWith)
            rider = plane->Rider();
        // The rider knows: only the others see the vehicle marked.
        const bool taken = rider && rider != local && !(m && m->hudHidden);
        if (marker.tag) marker.tag->SetActive(taken);
        if (marker.icon) marker.icon->SetActive(taken);
        // A free vehicle's markers have just been hidden, so the count, the moves and the box test
        // can be skipped.
        if (!taken) continue;
        ++shown;
        const engine::Vector3 at = vehicle->transform().position();
        if (marker.tag) marker.tag->transform().SetPosition(at + engine::Vector3{0, marker.height, 0});
        if (marker.icon) marker.icon->transform().SetPosition(at + engine::Vector3{0, kMapMarkHeight, 0});
        // The notice is for a living soldier on foot; one taken vehicle in reach is enough to set
        // it.
        if (local && !local->isVehicle && !local->dying && InsideOffer(*vehicle, local->transform().position()))
            besideTaken = true;
    }
    // Where "Get in" would be: a free vehicle's offer wins over a taken one's notice.
    const bool offered = local && (local->nearbyTank || local->nearbyPlane);
    if (takenNotice) takenNotice->SetActive(besideTaken && !offered);
}

}  // namespace kestrune
