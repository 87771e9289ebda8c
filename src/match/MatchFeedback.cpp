#include "src/match/MatchFeedback.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/audio/GeneratedSounds.h"
#include "engine/math/Math.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "src/arena/MatchHud.h"
#include "src/match/NativeWebsocket.h"
#include "src/match/NetworkManager.h"
#include "src/match/Scoreboard.h"
#include "src/profile/CustomFunctions.h"
#include "src/soldier/SoldierAnimator.h"
#include "src/vehicles/PlaneController.h"
#include "src/vehicles/TankController.h"

namespace kestrune {

namespace {

// The table's Chinese for a phrase, or the phrase; the language is read once per scene, not per frame.
std::string Say(const std::string& english, bool chinese) {
    return chinese ? CustomFunctions::TranslateText(english) : english;
}

// The phrase with each "{key}" replaced by its value; values go in last, so a name that happens to
// hold braces stays as it is.
std::string Fill(std::string text, std::initializer_list<std::pair<std::string_view, std::string>> values) {
    for (const auto& [key, value] : values) {
        std::string mark(1, '{');
        mark.append(key);
        mark.push_back('}');
        if (const std::size_t at = text.find(mark); at != std::string::npos) text.replace(at, mark.size(), value);
    }
    return text;
}

void Show(engine::Component* c, bool shown) {
    if (c && c->enabled() != shown) c->SetEnabled(shown);
}

constexpr int deathTextSize = 28;

constexpr engine::Color bodyHitColour{1, 1, 1, 0.95f};
constexpr engine::Color headHitColour{1, 0.8f, 0.15f, 1};
constexpr engine::Color killHitColour{1, 0.15f, 0.1f, 1};

}  // namespace

std::string MatchFeedback::DeathLine(const DamageSource& source, bool known, bool chinese) {
    if (!known || source.kind == DamageSource::Kind::None) return Say("You died", chinese);
    if (source.self) return Say("You blew yourself up", chinese);
    if (source.kind == DamageSource::Kind::Blast)
        return Fill(Say("Blown up by {name}", chinese), {{"name", source.attackerName}});
    if (source.weapon.empty()) return Fill(Say("Killed by {name}", chinese), {{"name", source.attackerName}});
    return Fill(Say("Killed by {name} ({weapon})", chinese),
                {{"name", source.attackerName}, {"weapon", Say(source.weapon, chinese)}});
}

std::string MatchFeedback::CountdownLine(float seconds, bool chinese) {
    const int whole = static_cast<int>(std::ceil(std::max(0.0f, seconds)));
    return Fill(Say("Back in {seconds}", chinese), {{"seconds", std::to_string(whole)}});
}

float MatchFeedback::ArcAngle(engine::Vector3 at, engine::Vector3 forward, engine::Vector3 from) {
    const engine::Vector2 ahead{forward.x, forward.z};
    const engine::Vector2 to{from.x - at.x, from.z - at.z};
    if (to.magnitude() < 0.001f || ahead.magnitude() < 0.001f) return 0;
    // Signed angle from ahead to the source in the ground plane, counter-clockwise seen from above:
    // in this left-handed world that turns +Z toward −X, the soldier's left.
    const float cross = ahead.y * to.x - ahead.x * to.y;
    const float dot = ahead.x * to.x + ahead.y * to.y;
    return std::atan2(-cross, dot) * engine::Mathf::Rad2Deg;
}

void MatchFeedback::Start() {
    chinese = CustomFunctions::IsChinese();
    Show(deathCard.get(), false);
    Show(deathText.get(), false);
    Show(deathCountdown.get(), false);
    Show(hitConfirm.get(), false);
    Show(damageArc.get(), false);
    Show(planeReadout.get(), false);
    // The team totals show offline and online alike; the same text serves both.
    if (teamTotals) teamTotals->text.clear();
    if (healthFill) {
        healthFill->type = engine::Image::Type::Filled;
        healthFill->fillMethod = engine::Image::FillMethod::Horizontal;
    }
}

void MatchFeedback::LateUpdate() {
    NetworkManager* m = manager.get();
    SoldierAnimator* p = m ? m->player.get() : nullptr;
    if (!p) return;
    // Before the local player has an id (online, connecting) there is nothing to explain yet; the
    // hidden-HUD keys clear the screen of all of it for good.
    const bool playing = p->playerId >= 0 && !m->gameStopped && !m->hudHidden;
    if (!playing) {
        for (engine::Component* c : std::initializer_list<engine::Component*>{
                 healthText.get(), healthBar.get(), healthFill.get(), deathCard.get(), deathText.get(),
                 deathCountdown.get(), hitConfirm.get(), damageArc.get(), teamTotals.get(), planeReadout.get(),
                 scoreKills.get(), scoreDeaths.get(), scorePing.get()})
            Show(c, false);
        if (cardShown) m->Hud().CoverView(MatchHud::Cover::DeathCard, false);
        cardShown = false;
        return;
    }
    UpdateDeathCard(*p);
    UpdateHitConfirm(*p);
    UpdateDamageArc(*p);
    UpdateHealth(*p);
    UpdateTeamTotals();
    UpdatePlaneReadout(*p);
    UpdateScoreColumns(*p);
}

void MatchFeedback::UpdateDeathCard(SoldierAnimator& p) {
    // The scoreboard, when called up, is what the player wants to read: the card gives way.
    const engine::Text* board = manager ? manager->Hud().score1.get() : nullptr;
    const bool dead = p.dying && !(board && board->isActiveAndEnabled());
    if (dead != cardShown) {
        cardShown = dead;
        Show(deathCard.get(), dead);
        Show(deathText.get(), dead);
        Show(deathCountdown.get(), dead);
        // The sight and the ammunition would be drawn through the card.
        if (manager) manager->Hud().CoverView(MatchHud::Cover::DeathCard, dead);
        shownDeathSerial = -1;
        shownSeconds = -1;
    }
    if (!dead) return;
    const DamageSource& source = p.lastDamage;
    if (deathText && shownDeathSerial != source.serial) {
        shownDeathSerial = source.serial;
        const bool known =
            source.kind != DamageSource::Kind::None && engine::Time::timeAsDouble() - source.at < kKillerMemory;
        deathText->text = DeathLine(source, known, chinese);
        FitText(*deathText, deathTextSize);
    }
    const float left = p.SecondsToRespawn();
    const int whole = static_cast<int>(std::ceil(left));
    if (deathCountdown && whole != shownSeconds) {
        shownSeconds = whole;
        deathCountdown->text = CountdownLine(left, chinese);
    }
}

void MatchFeedback::UpdateHitConfirm(SoldierAnimator& p) {
    const float dt = engine::Time::deltaTime();
    if (p.lastHit.serial != seenHit) {
        seenHit = p.lastHit.serial;
        hitAge = 0;
        if (hitConfirm) {
            hitConfirm->color = p.lastHit.kill ? killHitColour : p.lastHit.head ? headHitColour : bodyHitColour;
            // A kill's mark is drawn larger than a hit's.
            const float size = p.lastHit.kill ? 44.0f : 32.0f;
            engine::RectOf(hitConfirm->gameObject()).sizeDelta = {size, size};
        }
        if (hitSound && (p.lastHit.kill || p.lastHit.head)) {
            // A plain hit already ticks through the match's hit marker; a head hit and a kill say more.
            hitSound->PlayOneShot(
                p.lastHit.kill ? engine::GeneratedSounds::KillConfirm() : engine::GeneratedSounds::HeadHit(), 1);
        }
    } else {
        hitAge += dt;
    }
    Show(hitConfirm.get(), hitAge < hitShownFor && !p.dying);
}

void MatchFeedback::UpdateDamageArc(SoldierAnimator& p) {
    const float dt = engine::Time::deltaTime();
    const DamageSource& source = p.lastDamage;
    if (source.serial != seenDamage) {
        seenDamage = source.serial;
        // One's own blast needs no pointer.
        if (!source.self && source.kind != DamageSource::Kind::None) arcAge = 0;
    } else {
        arcAge += dt;
    }
    // Once dead, the card says who it was; the arc would only cross it.
    const bool shown = arcAge < arcShownFor && damageArc && !p.dying;
    Show(damageArc.get(), shown);
    if (!shown) return;
    // The view the player looks through: a rider sees through its vehicle's camera, which turns with
    // the vehicle; the soldier's own turn is good enough for both on foot.
    const engine::Transform* view = p.mainCam ? &p.mainCam->transform() : &p.transform();
    if (p.isVehicle) {
        if (PlaneController* plane = p.isPlane ? p.nearbyPlane.get() : nullptr; plane && plane->planeSetUp.cam)
            view = &plane->planeSetUp.cam->transform();
        else if (TankController* tank = p.isPlane ? nullptr : p.nearbyTank.get(); tank && tank->tankSetUp.Cam)
            view = &tank->tankSetUp.Cam->transform();
    }
    const float angle = ArcAngle(view->position(), view->forward(), source.from);
    if (damageArcPivot) damageArcPivot->transform().SetLocalEulerAngles({0, 0, angle});
    engine::Color c = damageArc->color;
    c.a = 0.85f * (1 - arcAge / arcShownFor);
    damageArc->color = c;
}

void MatchFeedback::UpdateHealth(SoldierAnimator& p) {
    float value = p.health, most = p.maxHealth;
    std::string label;
    if (p.isVehicle) {
        if (PlaneController* plane = p.isPlane ? p.nearbyPlane.get() : nullptr) {
            value = plane->health;
            most = plane->maxHealth;
            label = "Plane";
        } else if (TankController* tank = p.isPlane ? nullptr : p.nearbyTank.get()) {
            value = tank->health;
            most = tank->maxHealth;
            label = "Tank";
        }
    }
    const int whole = static_cast<int>(std::ceil(std::max(0.0f, value)));
    Show(healthText.get(), true);
    Show(healthBar.get(), true);
    Show(healthFill.get(), true);
    // The label's riding state is part of what is shown: a tank's 1000 and a soldier's 100 differ.
    const int key = whole * 4 + (label.empty() ? 0 : label == "Tank" ? 1 : 2);
    if (healthText && key != shownHealth) {
        shownHealth = key;
        healthText->text = label.empty() ? std::to_string(whole) : Say(label, chinese) + " " + std::to_string(whole);
    }
    if (healthFill) {
        const float fraction = most > 0 ? std::clamp(value / most, 0.0f, 1.0f) : 0;
        healthFill->fillAmount = fraction;
        healthFill->color = fraction > 0.5f   ? engine::Color{0.35f, 0.85f, 0.35f, 0.9f}
                            : fraction > 0.25 ? engine::Color{0.95f, 0.75f, 0.2f, 0.9f}
                                              : engine::Color{0.95f, 0.25f, 0.2f, 0.9f};
    }
}

void MatchFeedback::UpdateTeamTotals() {
    NetworkManager* m = manager.get();
    if (!teamTotals || !m) return;
    // The scoreboard lists the totals itself, and its columns cover this line.
    const engine::Text* board = m->Hud().score1.get();
    Show(teamTotals.get(), !(board && board->isActiveAndEnabled()));
    if (m->totalScore1 == shownTotals[0] && m->totalScore2 == shownTotals[1]) return;
    shownTotals[0] = m->totalScore1;
    shownTotals[1] = m->totalScore2;
    teamTotals->text = Say("Team 1", chinese) + "  " + std::to_string(m->totalScore1) + " : " +
                       std::to_string(m->totalScore2) + "  " + Say("Team 2", chinese);
}

void MatchFeedback::UpdatePlaneReadout(SoldierAnimator& p) {
    PlaneController* plane = p.isVehicle && p.isPlane ? p.nearbyPlane.get() : nullptr;
    Show(planeReadout.get(), plane != nullptr);
    if (!plane || !planeReadout) return;
    const engine::Vector3 at = plane->transform().position();
    // Height above what is under the plane, its own parts left out; over nothing, above the ground plane.
    float height = at.y;
    for (const engine::RaycastHit& hit : engine::Physics::RaycastAll(at, engine::Vector3::down(), 1000)) {
        if (hit.collider && hit.collider->transform().IsChildOf(plane->transform())) continue;
        if (hit.collider && hit.collider->isTrigger()) continue;
        height = hit.distance;
        break;
    }
    const int speed = static_cast<int>(std::lround(plane->planeSetUp.currentSpeed));
    const int metres = static_cast<int>(std::lround(std::max(0.0f, height)));
    if (speed == shownSpeed && metres == shownHeight) return;
    shownSpeed = speed;
    shownHeight = metres;
    planeReadout->text = Fill(Say("Speed {speed}   Height {height}", chinese),
                              {{"speed", std::to_string(speed)}, {"height", std::to_string(metres)}});
}

void MatchFeedback::UpdateScoreColumns(SoldierAnimator& p) {
    NetworkManager* m = manager.get();
    const engine::Text* names = m ? m->Hud().score1.get() : nullptr;
    const bool shown = names && names->isActiveAndEnabled();
    Show(scoreKills.get(), shown);
    Show(scoreDeaths.get(), shown);
    Show(scorePing.get(), shown && !m->isSinglePlayer);
    if (!shown) return;
    // The same blocks, in the same order and with the same rows left out, as the names column.
    const ScoreBlocks blocks = m->isSinglePlayer ? TeamBlocks(m->playerInformation) : m->onlineScores;
    std::string kills, deaths, ping;
    const float trip = m->nativeWeb ? m->nativeWeb->roundTripMs : -1;
    for (const auto& block : blocks) {
        for (const auto& [key, value] : block) {
            if (key == teamOneKey || key == teamTwoKey) {
                kills += Say("Kills", chinese) + "\n";
                deaths += Say("Deaths", chinese) + "\n";
                ping += Say("Ping", chinese) + "\n";
                continue;
            }
            const bool own = key == m->playerId;
            if (!own && m->ScoreLabel(key).empty()) continue;
            // Online the snapshot carries only scores: the own soldier's counters are all there is.
            const SoldierData* record = m->FindRecord(key);
            const SoldierAnimator* s = own ? &p : (m->isSinglePlayer && record ? record->player.get() : nullptr);
            kills += (s ? std::to_string(s->counters.kills) : std::string()) + "\n";
            deaths += (s ? std::to_string(s->counters.deaths) : std::string()) + "\n";
            ping +=
                (own && trip >= 0 ? std::to_string(static_cast<int>(std::lround(trip))) + " ms" : std::string()) + "\n";
        }
        kills += "\n";
        deaths += "\n";
        ping += "\n";
    }
    if (scoreKills) scoreKills->text = std::move(kills);
    if (scoreDeaths) scoreDeaths->text = std::move(deaths);
    if (scorePing) scorePing->text = std::move(ping);
}

void MatchFeedback::FitText(engine::Text& label, int largest) {
    if (!label.font) return;
    const float width = engine::RectOf(label.gameObject()).rect().width;
    int size = largest;
    while (size > 10 && label.font->LayOut(label.text, static_cast<float>(size), label.bold()).size.x > width) --size;
    label.fontSize = size;
}

}  // namespace kestrune
