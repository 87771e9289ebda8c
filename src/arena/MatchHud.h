#pragma once

#include <string>
#include <vector>

#include "engine/math/Vector.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace engine {
class GameObject;
class Text;
class Image;
class RawImage;
class Button;
class InputField;
class AudioSource;
}  // namespace engine

namespace kestrune {

// The match's HUD: the widgets the match scene builds from its HUD asset, on the canvas that owns
// them. The match manager fills the scoreboard, timer and chat; soldiers, weapons and vehicles reach it
// through their MatchContext to show their crosshair, ammunition, scope and health.
class MatchHud final : public engine::Component {
public:
    engine::Ref<engine::Image> loadingScreen;
    engine::Ref<engine::Image> hitMarkerDisplay;
    engine::Ref<engine::Image> scopeDisplay;
    engine::Ref<engine::GameObject> crossHair;
    engine::Ref<engine::Text> ammoTex;
    engine::Ref<engine::GameObject> chatParent;
    engine::Ref<engine::InputField> chatInput;
    engine::Ref<engine::Text> messageBox;
    engine::Ref<engine::Image> gameFinishedImage;
    engine::Ref<engine::Text> score1, score2;
    // The backdrop of the scoreboard, shown and hidden with it.
    engine::Ref<engine::Image> scoreBackground;
    engine::Ref<engine::Text> timerText;
    engine::Ref<engine::Image> healthDisplay;
    engine::Ref<engine::Button> vehicleRidingButton;
    engine::Ref<engine::RawImage> bigMap, smallMap;
    // The local soldier's icon on the overhead map.
    engine::Ref<engine::GameObject> mapicon;
    // Handheld controls: the joystick and the two fire buttons, with the points they are pressed at.
    engine::Ref<engine::GameObject> ballRoller;
    engine::Ref<engine::GameObject> fireLeft, fireRight;
    engine::Vector2 fireLeftPoint, fireRightPoint;
    std::vector<engine::Ref<engine::GameObject>> mobileUI;
    engine::Ref<engine::AudioSource> hitMarker;

    // The chat field has the keyboard: soldiers leave their keys alone.
    bool ChatFocused() const;
    bool ChatEmpty() const;
    // The damage overlay at `fraction` of full health (none at full health).
    void ShowHealth(float fraction);
    // The crosshair and the ammunition count, shown or hidden together. While a card covers the view
    // they stay hidden and come back, as last asked for, when the last card goes.
    void ShowAim(bool shown);
    void ShowAmmo(bool shown);
    enum class Cover : unsigned { DeathCard = 1, ResultsCard = 2 };
    void CoverView(Cover by, bool covered);
    bool ViewCovered() const { return covers != 0; }
    // The loading screen over the whole window, above the rest of the HUD, saying what it waits for.
    void ShowLoading(const std::string& caption);

private:
    unsigned covers = 0;
    bool aimWanted = true, ammoWanted = true;
    void ApplyAim();
};

}  // namespace kestrune
