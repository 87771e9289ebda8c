#pragma once

#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Template.h"

namespace engine {
class Button;
class GameObject;
class Transform;
}  // namespace engine

namespace kestrune {

class PlayerDatas;

inline constexpr int spinPrice = 350;
inline constexpr int removeAdsPrice = 550;

// What the reward wheel gave.
enum class WheelPrize { Attachment, Weapon, Experience, Perk };
// The wheel's share of each prize, from the draw r: below 0.62, 0.70, 0.78, and the rest.
WheelPrize WheelPrizeFor(float r);
// The experience prize: trunc(sqrt(level + 7) × a), the root in single precision, a from 35 to 75.
int ExperiencePrize(int xpLevel, int a);

// The shop: a spin of the reward wheel and the removal of interstitial adverts, both for coins.
class ShopManager final : public engine::Component {
public:
    engine::Ref<PlayerDatas> localData;
    engine::Template popupPrefab;
    engine::Ref<engine::Button> noAdsButton;
    // The wheel's picture, turned while a spin runs; the prize's popup waits for it to stop.
    engine::Ref<engine::GameObject> wheel;
    float spinSeconds = 2.5f;

    void Start() override;
    void Update() override;

    void ToScene(int index);
    void RemoveAds();
    void SpinReward();
    void GenerateReward();

    WheelPrize lastPrize = WheelPrize::Experience;
    bool spinning() const { return spinLeft > 0; }

private:
    // One draw; false when that prize cannot be given and the wheel draws again.
    bool TryPrize(WheelPrize prize);
    void ShowPrize(const std::string& text);
    void RevealPrize();

    float spinLeft = 0;
    float wheelAngle = 0;
    float spinFrom = 0;
    float spinTo = 0;
    engine::Ref<engine::GameObject> pendingPopup;
};

}  // namespace kestrune
