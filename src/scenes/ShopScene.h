#pragma once

#include <map>
#include <string>
#include <vector>

#include "src/scenes/HudAsset.h"
#include "src/scenes/PopupAsset.h"

namespace engine {
class World;
class GameObject;
}  // namespace engine

namespace kestrune {

class PlayerDatas;
class RewardedAdsButton;

// The shop's controls and the popups, read and checked before the scene loads.
struct ShopAssets {
    std::vector<HudElement> elements;
    std::vector<PopupSpec> popups;
};

AssetResult<ShopAssets> LoadShopAssets();

// Registers the shop (its build index is the one the main menu's shop button opens).
void RegisterShopScene(engine::World& world);
// "Canvas" with the controls of assets/ui/shop.json, "Shop" with the profile holder and the
// ShopManager, and the advertising objects.
void BuildShopScene(engine::World& world, const ShopAssets& assets);

// The scene's advertising: "AdMobManager" with the AdMobInitializer (the first one made survives every
// scene change) and the RewardedAdsButton on the built button "Freecoinsvid", which shows nothing
// and cannot be pressed until its advert has loaded.
RewardedAdsButton* AddAdvertising(engine::World& world, const std::map<std::string, engine::GameObject*>& built,
                                  PlayerDatas* localData);

}  // namespace kestrune
