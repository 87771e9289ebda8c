#include "src/scenes/MapPictures.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "engine/math/Mathf.h"
#include "engine/render/Camera.h"
#include "engine/render/ModelKit.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"
#include "engine/scene/World.h"
#include "engine/ui/Image.h"
#include "src/scenes/MapAsset.h"

namespace kestrune {

namespace {
// Below everything a screen builds (the menu's preview stands at -500) and far from the maps' own
// places, which a match puts at height 0.
constexpr float stageDepth = -3000;
constexpr float slotSpacing = 10000;  // maps' own origins lie up to 4000 apart along x
}  // namespace

void MapPictureCamera::Place() {
    if (!camera) return;
    const float up = elevation * engine::Mathf::Deg2Rad;
    const float around = heading * engine::Mathf::Deg2Rad;
    const engine::Vector3 offset{std::sin(around) * std::cos(up), std::sin(up), std::cos(around) * std::cos(up)};
    engine::Transform& eye = camera->transform();
    eye.SetPosition(centre + offset * distance);
    eye.LookAt(centre + engine::Vector3{0, lift, 0});
}

void MapPictureCamera::LateUpdate() {
    const bool shown = display && display->isActiveAndEnabled() && camera && camera->targetTexture &&
                       display->sprite.texture == camera->targetTexture;
    if (camera && camera->enabled() != shown) camera->SetEnabled(shown);
    if (!shown) return;
    heading = std::fmod(heading + degreesPerSecond * engine::Time::unscaledDeltaTime(), 360.0f);
    Place();
}

engine::Sprite MapPicture(engine::World& world, const MapData& map, engine::Ref<engine::Image> display, int slot) {
    engine::GameObject* stage = engine::kit::Node(world, nullptr, "MapPicture " + map.name,
                                                  {static_cast<float>(slot) * slotSpacing, stageDepth, 0});
    BuildMapScenery(world, map, &stage->transform());

    // The blocks' extent on the ground: the camera circles its middle from far enough to show it.
    float minX = std::numeric_limits<float>::max(), maxX = -minX, minZ = minX, maxZ = -minX;
    for (const MapBox& b : map.boxes) {
        minX = std::min(minX, b.position.x - b.size.x * 0.5f);
        maxX = std::max(maxX, b.position.x + b.size.x * 0.5f);
        minZ = std::min(minZ, b.position.z - b.size.z * 0.5f);
        maxZ = std::max(maxZ, b.position.z + b.size.z * 0.5f);
    }
    if (map.boxes.empty()) minX = maxX = minZ = maxZ = 0;
    const float halfSize = std::max({10.0f, (maxX - minX) * 0.5f, (maxZ - minZ) * 0.5f});

    auto texture = std::make_shared<engine::RenderTexture>(528, 300);
    engine::GameObject* eye = engine::kit::Node(world, &stage->transform(), "MapPictureCamera");
    auto* camera = eye->AddComponent<engine::Camera>();
    camera->fieldOfView = 45;
    camera->nearClipPlane = 0.5f;
    camera->depth = -20;
    camera->targetTexture = texture;
    camera->SetEnabled(false);
    auto* orbit = stage->AddComponent<MapPictureCamera>();
    orbit->camera = camera;
    orbit->display = std::move(display);
    orbit->centre =
        stage->transform().TransformPoint(map.origin + engine::Vector3{(minX + maxX) * 0.5f, 0, (minZ + maxZ) * 0.5f});
    // Close enough that the far side stays clear of the distance fog, far enough for most of the map.
    orbit->distance = halfSize * 1.45f + 8;
    orbit->lift = halfSize * 0.1f;
    camera->farClipPlane = orbit->distance + halfSize * 2;
    orbit->Place();
    return {texture};
}

}  // namespace kestrune
