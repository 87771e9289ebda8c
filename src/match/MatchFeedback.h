#pragma once

#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "src/soldier/DamageSource.h"

namespace engine {
class GameObject;
class Image;
class Text;
class AudioSource;
}  // namespace engine

namespace kestrune {

class NetworkManager;
class SoldierAnimator;

// What the HUD tells the local player beyond the sight and the ammunition: who killed it and when it
// is back, a confirmation of its own hits, where harm came from, its health (or its vehicle's), the
// team totals and, in a plane, speed and height. It reads the soldier's records each frame; nothing
// calls into it, so the soldier, weapons and vehicles need not know it exists.
class MatchFeedback final : public engine::Component {
public:
    engine::Ref<NetworkManager> manager;
    engine::Ref<engine::Image> deathCard;
    engine::Ref<engine::Text> deathText, deathCountdown;
    engine::Ref<engine::Image> hitConfirm;
    engine::Ref<engine::GameObject> damageArcPivot;
    engine::Ref<engine::Image> damageArc;
    engine::Ref<engine::Text> healthText;
    engine::Ref<engine::Image> healthBar, healthFill;
    engine::Ref<engine::Text> teamTotals;
    engine::Ref<engine::Text> planeReadout;
    engine::Ref<engine::AudioSource> hitSound;
    // The scoreboard's further columns, line for line beside its names and scores: kills and deaths
    // where the match knows them, and online the own round trip.
    engine::Ref<engine::Text> scoreKills, scoreDeaths, scorePing;

    // How long each mark stays, in seconds.
    static constexpr float hitShownFor = 0.25f;
    static constexpr float arcShownFor = 1.5f;

    void Start() override;
    void LateUpdate() override;

    // The card's line for a death caused by `source` (translated when `chinese`); `online` shots
    // name no weapon.
    static std::string DeathLine(const DamageSource& source, bool known, bool chinese);
    static std::string CountdownLine(float seconds, bool chinese);
    // The arc's turn about the screen's centre, in degrees counter-clockwise from straight up, for harm
    // from `from` seen by a soldier at `at` looking along `forward`: 0 ahead, 90 to its left.
    static float ArcAngle(engine::Vector3 at, engine::Vector3 forward, engine::Vector3 from);
    // Shrinks a label's font until its text fits the box (names come from players and may be long).
    static void FitText(engine::Text& label, int largest);

private:
    bool chinese = false;
    int seenHit = 0, seenDamage = 0;
    float hitAge = hitShownFor, arcAge = arcShownFor;
    int shownDeathSerial = -1;
    bool cardShown = false;
    int shownSeconds = -1;
    int shownHealth = -1;
    int shownTotals[2] = {-1, -1};
    int shownSpeed = -1, shownHeight = -1;

    void UpdateDeathCard(SoldierAnimator& p);
    void UpdateHitConfirm(SoldierAnimator& p);
    void UpdateDamageArc(SoldierAnimator& p);
    void UpdateHealth(SoldierAnimator& p);
    void UpdateTeamTotals();
    void UpdatePlaneReadout(SoldierAnimator& p);
    void UpdateScoreColumns(SoldierAnimator& p);
};

}  // namespace kestrune
