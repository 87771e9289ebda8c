/*
 * Applies server snapshots to the scene and builds the state line sent back. UpdatePlayers copies
 * the scene into a MatchModel, lets UpdatePlayersPlan work out the changes, then carries them out
 * in a fixed order: health and events, timer, scores, feed, soldiers, start, departures.
 * GetPlayerData reads the local player for the next line, and ResetTriggers clears the one-shot
 * events once that line is built. Damage that arrives before a start or respawn waits in
 * heldStartDamage until ApplyHeldStartDamage takes it. deltaLatency counts the silence since the
 * last snapshot and feeds both the snapshot spacing and the disconnect timeout.
 */
#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>
#include <variant>

#include "engine/log/ControlText.h"
#include "engine/log/Log.h"
#include "engine/platform/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "protocol/StateLine.h"
#include "protocol/WireNumbers.h"
#include "src/match/HudControls.h"
#include "src/match/Map.h"
#include "src/match/NativeWebsocket.h"
#include "src/match/NetworkManager.h"
#include "src/match/SnapshotPlan.h"
#include "src/profile/CustomFunctions.h"
#include "src/profile/MyPlayerPrefs.h"
#include "src/soldier/SoldierAnimator.h"
#include "src/vehicles/PlaneController.h"
#include "src/vehicles/TankController.h"
#include "src/weapons/Gun.h"

namespace kestrune {

namespace {

// What a known player's record says of its vehicle, carried out on its soldier. The plan has
// checked the vehicle number against the map's lists.
void ApplyVehicleAction(SoldierAnimator& s, const VehicleAction& action, Map* map) {
    using Kind = VehicleAction::Kind;
    const std::string who = "remote soldier " + std::to_string(s.playerId);
    switch (action.kind) {
        case Kind::None:
            break;
        case Kind::TurnTank:
            if (TankController* tank = s.nearbyTank.get()) {
                // The two values mirror what GetPlayerData sends for a tank: the head's world yaw
                // and the gun's local pitch. The head keeps its own x and z, so only its heading
                // changes.
                if (engine::GameObject* head = tank->tankSetUp.tankHead.get()) {
                    const engine::Vector3 e = head->transform().eulerAngles();
                    head->transform().SetRotation(engine::Quaternion::Euler(e.x, action.value1, e.z));
                }
                if (engine::GameObject* gun = tank->tankSetUp.tankTurret.get())
                    gun->transform().SetLocalEulerAngles({action.value2, 0, 0});
            }
            break;
        case Kind::BoardTank:
            // The cast turns a negative index into a huge number, so this one comparison rejects
            // both ends of the range.
            if (map && static_cast<std::size_t>(action.index) < map->tanks.size()) {
                s.nearbyTank = map->tanks[static_cast<std::size_t>(action.index)].get();
                if (s.nearbyTank) s.RideVehicle();
                if (s.isVehicle) engine::Log::Write(who + " boards tank " + std::to_string(action.index));
            }
            break;
        case Kind::SetPlaneSpeed:
            if (PlaneController* plane = s.nearbyPlane.get()) plane->planeSetUp.currentSpeed = action.value1;
            break;
        case Kind::BoardPlane:
            if (map && static_cast<std::size_t>(action.index) < map->airplanes.size()) {
                s.nearbyPlane = map->airplanes[static_cast<std::size_t>(action.index)].get();
                // A tank the copy happens to stand beside would win the boarding: the record says plane.
                s.nearbyTank = nullptr;
                if (s.nearbyPlane) s.RideVehicle();
                if (s.isPlane) engine::Log::Write(who + " boards plane " + std::to_string(action.index));
            }
            break;
        case Kind::BlowUpAndExit:
            // The vehicle blows up while the soldier still refers to it; ExitVehicle comes after
            // because the choice between plane and tank rests on the soldier's own fields.
            if (s.isPlane) {
                if (PlaneController* plane = s.nearbyPlane.get()) plane->BlowUp();
                engine::Log::Write(who + "'s plane blew up");
            } else if (TankController* tank = s.nearbyTank.get()) {
                tank->BlowUp();
                engine::Log::Write(who + "'s tank blew up");
            }
            s.ExitVehicle(true);
            break;
        case Kind::Exit:
            s.ExitVehicle(true);
            engine::Log::Write(who + " gets out");
            break;
    }
}

}  // namespace

void NetworkManager::UpdateResultBanner() {
    if (!Hud().gameFinishedImage) return;
    auto& banner = Hud().gameFinishedImage->transform();
    // A negative timer is the countdown between games. The sides come from the id's parity: id 4
    // with totals 30 to 25 reads own 30, other 25 and shows Victory, while id 5 sees the same
    // totals as Defeat.
    if (gameTimer < 0 && playedAGame) {
        banner.SetPosition({engine::Screen::width() * 0.5f, engine::Screen::height() * 0.5f, 0});
        const bool ownTeamOne = playerId % 2 == 0;
        const int own = ownTeamOne ? totalScore1 : totalScore2;
        const int other = ownTeamOne ? totalScore2 : totalScore1;
        std::string text;
        engine::Color colour;
        if (own > other) {
            text = "Victory!";
            colour = {0, 1, 0, 0.7f};
        } else if (own < other) {
            text = "Defeat";
            colour = {1, 0, 0, 0.7f};
        } else {
            text = "Draw match";
            colour = {0.3f, 0.3f, 0.3f, 0.7f};
        }
        Hud().gameFinishedImage->color = colour;
        if (banner.childCount() > 0)
            if (auto* label = banner.GetChild(0)->gameObject().GetComponent<engine::Text>())
                label->text = CustomFunctions::TranslateText(text);
    } else {
        // Hidden by moving it far to the right, so the next result only has to move it back to the
        // centre.
        banner.SetPosition({9000, engine::Screen::height() * 0.5f, 0});
    }
}

void NetworkManager::UpdateDisconnectTimeout() {
    deltaLatency += engine::Time::deltaTime();
    // After the first snapshot, more than 7 seconds of silence is a loss. Before it, the limit is
    // 10 seconds and applies only on mobile or with hidecam set to 1; otherwise silence alone does
    // not end the wait.
    const bool lost =
        deltaLatency > 7 && (!firstTime || (deltaLatency > 10 && (isMobile || MyPlayerPrefs::GetInt("hidecam") == 1)));
    if (lost) ConnectionLost();
}

void NetworkManager::ConnectionLost() {
    // The timeout can hold on many frames in a row, and a failed transport may report too;
    // gameStopped lets only the first call open the popup.
    if (!gameStopped) {
        engine::Log::Write("connection lost");
        SpawnPopup(disconnectPrefab);
    }
    gameStopped = true;
}

void NetworkManager::TransportFailed() {
    // Before the first snapshot a failed transport means nothing will come: the player gets the popup
    // (Rejoin, Leave) at once instead of a loading screen for ever. A server that merely stays silent
    // still gets the wait, and after the start the timeout tells a loss from a late snapshot.
    if (firstTime) ConnectionLost();
}

// Called by the transport once the line is already a finished string, so what is cleared here is
// in that line, and shots or hits that follow count towards the next one. Lowering
// cannotChangeLatest lets chat fill the message again.
void NetworkManager::ResetTriggers() {
    if (player) {
        player->shootingCumulationDelta = 0;
        player->damagedTargets.clear();
    }
    cannotChangeLatest = false;
    killerId = -1;
    latestMessage.clear();
}

engine::Task NetworkManager::DelayedRespawn() {
    co_await engine::NextFrame();
    const float wait = playerId % 2 == 0 ? 0.012f : 0.25f;
    float elapsed = 0;
    // Time is counted in whole frames: at 0.02 s a frame, an even id waits one pass for 0.012 and
    // an odd id 13 passes for 0.25, so the two groups respawn apart.
    while (elapsed < wait) {
        co_await engine::NextFrame();
        elapsed += engine::Time::deltaTime();
    }
    if (player) {
        player->spawnDrawById = true;
        player->RespawnPlayer();
    }
    // Lowered only after the respawn: until then UpdatePlayers must hold damage back, and from
    // here it writes health directly again.
    awaitingNewGameRespawn = false;
    ApplyHeldStartDamage();
}

void NetworkManager::ApplyHeldStartDamage() {
    // Taking the sum and zeroing it in one step keeps a second call from applying it again. The
    // negated test below also turns away NaN, which a check for held <= 0 would let through.
    const float held = std::exchange(heldStartDamage, 0.0f);
    SoldierAnimator* p = player.get();
    if (!p || !(held > 0)) return;
    p->health -= held;
    // One hit, one death: the kill was reported when it arrived, and now it plays.
    if (p->health <= 0 && !p->dying) p->BeginDeath();
}

engine::Task NetworkManager::RemoveKey(int key) {
    // The table is being walked when a departure is found; dropping the record waits a frame.
    co_await engine::NextFrame();
    playerInformation.erase(key);
}

void NetworkManager::CloseWebsockets() {
    if (nativeWeb) nativeWeb->CloseWebSocket();
}

float NetworkManager::FormatFloat(float input, int digits) { return protocol::FormatFloat(input, digits); }

namespace {

void Put(double (&to)[3], engine::Vector3 from) {
    to[0] = from.x;
    to[1] = from.y;
    to[2] = from.z;
}

}  // namespace

// Only reads the state; clearing is left to ResetTriggers, so two calls with no reset between them
// can report the same events twice. Without a local player the line still carries the killer id
// and the message, with the other fields at their defaults.
std::string NetworkManager::GetPlayerData() {
    using protocol::VehicleState;
    protocol::ClientState state;
    state.killerId = killerId;
    state.message = latestMessage;
    if (SoldierAnimator* p = player.get()) {
        Put(state.position, p->transform().position());
        // On foot the three angles are not one rotation: only the middle one is the body's yaw,
        // and the outer two carry the gun and reload rotations. A vehicle below replaces all three
        // with its own Euler angles.
        Put(state.angles, {p->gunRotation, p->transform().eulerAngles().y, p->reloadRotation});
        state.vehicleState = p->diedFromVehicle ? VehicleState::VehicleDestroyed : VehicleState::OnFoot;
        // A rider reports its vehicle: where it is, how it is turned, and its own moving parts.
        if (PlaneController* plane = p->isVehicle && p->isPlane ? p->nearbyPlane.get() : nullptr) {
            state.vehicleState = VehicleState::Plane;
            Put(state.position, plane->transform().position());
            Put(state.angles, plane->transform().eulerAngles());
            state.vehicleId = plane->planeId;
            state.vehicleValue1 = plane->planeSetUp.currentSpeed;
        } else if (TankController* tank = p->isVehicle && !p->isPlane ? p->nearbyTank.get() : nullptr) {
            state.vehicleState = VehicleState::Tank;
            Put(state.position, tank->transform().position());
            Put(state.angles, tank->transform().eulerAngles());
            state.vehicleId = tank->tankId;
            if (engine::GameObject* head = tank->tankSetUp.tankHead.get())
                state.vehicleValue1 = head->transform().eulerAngles().y;
            if (engine::GameObject* gun = tank->tankSetUp.tankTurret.get())
                state.vehicleValue2 = gun->transform().localEulerAngles().x;
        }
        // A paused player stands still on the others' screens, unless a bot plays for it.
        state.moving = p->moving && (!paused || p->useBotControls);
        state.shots = p->shootingCumulationDelta;
        state.running = p->running;
        if (Gun* gun = p->instantiatedGun.get()) {
            state.weapon = gun->gunId;
            state.attachment = MyPlayerPrefs::GetInt("gun" + std::to_string(gun->gunId) + "Attachment");
        }
        state.skin = static_cast<int>(p->soldierCountry);
        for (const auto& [target, amount] : p->damagedTargets) state.damage.push_back({target, amount});
        state.dying = p->dying;
        state.spine = p->spineRotation;
        state.crouch = p->crouchRotation;
        state.pickup = p->pickupGunRotation;
    }
    return protocol::BuildStateLine(state);
}

void NetworkManager::CreateRemoteSoldier(int key, int soldierCountry, int playerTeam, engine::Vector3 position) {
    engine::GameObject* spawned = playerPrefab ? engine::Instantiate(playerPrefab) : nullptr;
    SoldierAnimator* soldier = spawned ? spawned->GetComponent<SoldierAnimator>() : nullptr;
    if (!soldier) {
        engine::Log::Write("the soldier template has no SoldierAnimator");
        return;
    }
    SoldierData& record = playerInformation[key];
    record.player = soldier;
    soldier->soldierCountry = static_cast<SoldierCountry>(soldierCountry);
    soldier->playerId = key;
    soldier->masterController = this;
    soldier->playerTeam = playerTeam;
    // The first pose is the place alone; the other fields follow with the next snapshot.
    protocol::SnapshotRecord first;
    first.position[0] = position.x;
    first.position[1] = position.y;
    first.position[2] = position.z;
    record.UpdatePlayer(first, snapshotSpacing.InterpolationTime(callTime), firstTime);
    seenMoving[key] = false;
    engine::Log::Write("remote soldier " + std::to_string(key) + " joined");
}

// The model carries what the plan needs to read and also brings its changes back. A field the plan
// can change must therefore be written back to the scene after the call, or the change is lost.
void NetworkManager::UpdatePlayers(const std::string& str) {
    // Until the first snapshot the silence is the connection being made, not the spacing.
    if (!firstTime) snapshotSpacing.Add(deltaLatency);
    // Zeroed ahead of the return for a closing scene, so any arriving snapshot restarts the
    // disconnect timeout, even one that turns out to hold an error.
    deltaLatency = 0;
    deltaGameTimer = gameTimer;
    if (!Hud().score1) return;  // the scene is closing
    Hud().score1->text.clear();
    if (Hud().score2) Hud().score2->text.clear();

    MatchModel model;
    model.playerId = playerId;
    model.firstTime = firstTime;
    model.gameTimer = gameTimer;
    model.playerName = MyPlayerPrefs::GetString("playerName");
    SoldierAnimator* local = player.get();
    if (local) {
        model.local.dying = local->dying;
        model.local.immuneTimer = local->immuneTimer;
        // Health less the damage already held, so held damage adds up over several snapshots. With
        // health 100 and 30 held the plan starts from 70; if it leaves 50, the held sum below
        // becomes 100 - 50 = 50.
        model.local.health = local->health - heldStartDamage;
        if (PlaneController* plane = local->isVehicle && local->isPlane ? local->nearbyPlane.get() : nullptr) {
            model.local.riding = MatchModel::Riding::Plane;
            model.local.vehicleHealth = plane->health;
        } else if (TankController* tank = local->isVehicle && !local->isPlane ? local->nearbyTank.get() : nullptr) {
            model.local.riding = MatchModel::Riding::Tank;
            model.local.vehicleHealth = tank->health;
        }
        model.weaponCount = local->weapons.size();
    }
    model.killerId = killerId;
    model.latestMessage = latestMessage;
    model.cannotChangeLatest = cannotChangeLatest;
    for (const auto& [key, record] : playerInformation) {
        MatchModel::Remote remote;
        remote.online = record.online;
        if (SoldierAnimator* s = record.player.get(); s && s->isVehicle)
            remote.riding = s->isPlane ? MatchModel::Riding::Plane : MatchModel::Riding::Tank;
        model.players[key] = remote;
    }
    if (map) {
        model.tankCount = map->tanks.size();
        model.airplaneCount = map->airplanes.size();
    }

    const SnapshotPlan plan = UpdatePlayersPlan(str, model, CustomFunctions::TranslateText);
    ++snapshotsReceived;
    // An error is only counted here: whatever else the plan holds is still carried out below.
    if (plan.error) ++snapshotsDropped;

    if (local) {
        // plan.startDelayedRespawn is tested as well because awaitingNewGameRespawn is raised only
        // further down, and damage in the very snapshot that starts the new game must be held too.
        // The max keeps a raised health from becoming a negative sum.
        if (firstTime || awaitingNewGameRespawn || plan.startDelayedRespawn)
            heldStartDamage = std::max(0.0f, local->health - model.local.health);
        else
            local->health = model.local.health;
        if (model.local.riding == MatchModel::Riding::Plane) {
            if (PlaneController* plane = local->nearbyPlane.get()) plane->health = model.local.vehicleHealth;
        } else if (model.local.riding == MatchModel::Riding::Tank) {
            if (TankController* tank = local->nearbyTank.get()) tank->health = model.local.vehicleHealth;
        }
    }
    killerId = model.killerId;
    latestMessage = model.latestMessage;
    cannotChangeLatest = model.cannotChangeLatest;

    if (plan.gameTimer) {
        gameTimer = *plan.gameTimer;
        // Only a positive timer counts as a game, so a client that joins during a countdown gets
        // no result banner for it.
        if (gameTimer > 0) playedAGame = true;
        if (plan.startDelayedRespawn) {
            awaitingNewGameRespawn = true;
            StartTask(DelayedRespawn());
        }
        if (Hud().timerText) Hud().timerText->text = plan.timerText;
    }
    if (plan.teamA) IterateKeyValuePair(*plan.teamA);
    if (plan.teamB) IterateKeyValuePair(*plan.teamB);
    // A snapshot with just one block stores the other as empty; one with neither keeps the
    // previous scores.
    if (plan.teamA || plan.teamB)
        onlineScores = {plan.teamA.value_or(ScoreBlocks::value_type{}), plan.teamB.value_or(ScoreBlocks::value_type{})};
    if (plan.messageBoxText) {
        if (Hud().messageBox) Hud().messageBox->text = *plan.messageBoxText;
        LogNewFeedLines(*plan.messageBoxText);
    }
    if (plan.clearOnlineFlags)
        for (auto& [key, record] : playerInformation) record.online = false;

    const float pollTime = snapshotSpacing.InterpolationTime(callTime);
    for (const RecordStep& step : plan.records) {
        // The health loss already came through the model, so this step only notes the source. An
        // attacker with no record or no soldier yields the player's own position.
        if (const auto* damage = std::get_if<OwnDamage>(&step); damage && local) {
            // The snapshot names the attacker but not the weapon; the arc points at its soldier as shown here.
            DamageSource source;
            source.kind = DamageSource::Kind::Shot;
            source.attackerId = damage->attackerId;
            // Drawn on the death card: without the controls a hostile server could put in it.
            source.attackerName = engine::StripControls(damage->attackerName);
            const SoldierData* attacker = FindRecord(damage->attackerId);
            const SoldierAnimator* shown = attacker ? attacker->player.get() : nullptr;
            source.from = shown ? shown->transform().position() : local->transform().position();
            local->NoteDamage(std::move(source));
        }
        if (const auto* update = std::get_if<RemoteUpdate>(&step)) {
            const protocol::SnapshotRecord& received = update->record;
            SoldierData* record = FindRecord(received.id);
            if (!record) continue;
            // Boarding or leaving comes first: where the record places the soldier depends on it.
            if (SoldierAnimator* s = record->player.get()) {
                s->attachmentPrefabId = received.attachment;
                ApplyVehicleAction(*s, update->vehicle, map.get());
            }
            // Walking, not a respawn or a fall: the player reports itself moving and its place changed.
            const engine::Vector3 position{static_cast<float>(received.position[0]),
                                           static_cast<float>(received.position[1]),
                                           static_cast<float>(received.position[2])};
            // Worked out before UpdatePlayer receives the new place, so the comparison is with the
            // position kept from earlier. A shift of 0.05 counts as walking, one of 0.005 does
            // not.
            const bool walked =
                received.moving && !received.dying && (position - record->deltaPosition).magnitude() > 0.01f;
            record->UpdatePlayer(received, pollTime, firstTime);
            if (walked && !seenMoving[received.id]) {
                seenMoving[received.id] = true;
                engine::Log::Write("remote soldier " + std::to_string(received.id) + " " + received.name + " moves");
            }
        } else if (const auto* created = std::get_if<NewSoldier>(&step)) {
            CreateRemoteSoldier(created->key, created->soldierCountry, created->playerTeam, created->position);
        }
    }
    if (plan.startGame) {
        RemoveObjectOf(Hud().loadingScreen.get());
        if (local) {
            local->playerId = playerId;
            // The id is set before StartGame, and the held damage comes after it because the
            // start's respawn would heal anything applied earlier.
            local->StartGame();
            ApplyHeldStartDamage();
        }
        // Lowered after the record steps, which pass it on to UpdatePlayer. From the next snapshot
        // on, gaps count towards the spacing, and the 7 second timeout now applies.
        firstTime = false;
        engine::Log::Write("first snapshot: playing as id " + std::to_string(playerId));
    }
    for (int key : plan.removals) {
        // The object is destroyed now but the record is dropped a frame later, so code that walks
        // the table meanwhile must expect a record without a usable soldier.
        if (SoldierData* record = FindRecord(key); record && record->player)
            engine::Destroy(&record->player->gameObject());
        seenMoving.erase(key);
        engine::Log::Write("remote soldier " + std::to_string(key) + " left");
        StartTask(RemoveKey(key));
    }
}

// The console shows each line as it joins the feed, once: the feed keeps its last few lines, so the
// lines still there from the previous text are skipped.
void NetworkManager::LogNewFeedLines(const std::string& text) {
    if (text == feedLogged) return;
    std::vector<std::string_view> now, before;
    auto split = [](std::string_view t, std::vector<std::string_view>& lines) {
        while (!t.empty()) {
            // Text ending in a line break yields no empty last entry, but a blank line in the
            // middle does.
            const std::size_t end = t.find('\n');
            lines.push_back(t.substr(0, end));
            if (end == std::string_view::npos) break;
            t.remove_prefix(end + 1);
        }
    };
    split(text, now);
    split(feedLogged, before);
    // The longest run at the end of the old feed that starts the new one.
    std::size_t kept = std::min(before.size(), now.size());
    while (kept > 0 && !std::equal(before.end() - static_cast<std::ptrdiff_t>(kept), before.end(), now.begin())) --kept;
    // With the old feed A, B, C and the new one B, C, D, a run of three fails, the run B, C
    // matches, kept is 2 and only D is written. With nothing in common kept is 0 and each
    // non-empty line is written.
    for (std::size_t i = kept; i < now.size(); ++i)
        if (!now[i].empty()) engine::Log::Write("feed: " + std::string(now[i]));
    // Assigned last, because the views in before point into the old string.
    feedLogged = text;
}

}  // namespace kestrune
