#include "src/scenes/MatchScene.h"

#include <algorithm>
#include <optional>

#include "engine/audio/AudioSource.h"
#include "engine/audio/GeneratedSounds.h"
#include "engine/log/Log.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIBuilders.h"
#include "src/arena/OverheadMapCamera.h"
#include "src/frontend/CustomizeControlsUI.h"
#include "src/frontend/LevelUpNotice.h"
#include "src/frontend/MyButton.h"
#include "src/match/Map.h"
#include "src/match/MatchFeedback.h"
#include "src/match/NetworkManager.h"
#include "src/match/ResultsCard.h"
#include "src/match/TakenVehicles.h"
#include "src/models/Layers.h"
#include "src/profile/PlayerDatas.h"
#include "src/scenes/ControlsEditorScene.h"
#include "src/scenes/TouchSprites.h"
#include "src/soldier/MobileHudState.h"
#include "src/soldier/SoldierAnimator.h"
#include "src/soldier/SoldierTemplate.h"

namespace kestrune {

namespace {

std::optional<MatchAssets>& CachedAssets() {
    static std::optional<MatchAssets> assets;
    return assets;
}

using engine::ui::Layout;

template <class T>
T* ComponentOf(engine::GameObject* o) {
    return o ? o->GetComponent<T>() : nullptr;
}

using Binder = void (*)(NetworkManager&, engine::GameObject*);

// Keeps the control's component of type T in a field of the match manager.
template <class T, engine::Ref<T> MatchHud::*field>
void Keep(NetworkManager& nm, engine::GameObject* o) {
    nm.Hud().*field = ComponentOf<T>(o);
}
template <engine::Ref<engine::GameObject> MatchHud::*field>
void KeepObject(NetworkManager& nm, engine::GameObject* o) {
    nm.Hud().*field = o;
}
// The phone's controls and buttons: a desktop drops them. Its keys (Escape, Tab, T) do the buttons'
// work there, and a locked cursor could not reach them anyway.
// The level-up line watches the match's profile holder.
void KeepLevelUp(NetworkManager& nm, engine::GameObject* o) {
    auto* notice = o->AddComponent<LevelUpNotice>();
    notice->localData = nm.localData;
    notice->label = o->GetComponent<engine::Text>();
}
void KeepMobile(NetworkManager& nm, engine::GameObject* o) { nm.Hud().mobileUI.emplace_back(o); }
template <engine::Ref<engine::GameObject> MatchHud::*field>
void KeepMobileObject(NetworkManager& nm, engine::GameObject* o) {
    nm.Hud().*field = o;
    KeepMobile(nm, o);
}

// Every HUD control the match drives: its id in the HUD file, the kind it must be, and where the
// match manager keeps it or what pressing it does. Loading checks the file against this list and
// the scene binds from it, so the two cannot drift apart.
struct HudRole {
    const char* id;
    HudElement::Kind kind;
    Binder bind = nullptr;
    void (NetworkManager::*onClick)() = nullptr;
};
using Kind = HudElement::Kind;
using engine::Image;
using engine::Text;
const HudRole hudRoles[] = {
    {"HealthOverlay", Kind::Image, &Keep<Image, &MatchHud::healthDisplay>},
    {"ScopeOverlay", Kind::Image, &Keep<Image, &MatchHud::scopeDisplay>},
    {"Crosshair", Kind::Object, &KeepObject<&MatchHud::crossHair>},
    {"HitMarker", Kind::Image, &Keep<Image, &MatchHud::hitMarkerDisplay>},
    {"AmmoText", Kind::Text, &Keep<Text, &MatchHud::ammoTex>},
    {"ScoreBackground", Kind::Image, &Keep<Image, &MatchHud::scoreBackground>},
    {"ScoreNames", Kind::Text, &Keep<Text, &MatchHud::score1>},
    {"ScoreValues", Kind::Text, &Keep<Text, &MatchHud::score2>},
    {"Timer", Kind::Text, &Keep<Text, &MatchHud::timerText>},
    {"LevelUpText", Kind::Text, &KeepLevelUp},
    {"ChatPanel", Kind::Object, &KeepObject<&MatchHud::chatParent>},
    {"MessageBox", Kind::Text, &Keep<Text, &MatchHud::messageBox>},
    {"ChatInput", Kind::InputField, &Keep<engine::InputField, &MatchHud::chatInput>},
    {"ChatSend", Kind::Button, nullptr, &NetworkManager::PlayerChatMessages},
    {"ChatToggle", Kind::Button, &KeepMobile, &NetworkManager::ToggleChat},
    {"ScoreToggle", Kind::Button, &KeepMobile, &NetworkManager::SwapScoreEnabled},
    {"PauseButton", Kind::Button, &KeepMobile, &NetworkManager::TogglePause},
    {"GetInButton", Kind::Button, &Keep<engine::Button, &MatchHud::vehicleRidingButton>, &NetworkManager::RideVehicle},
    {"SmallMap", Kind::RawImage, &Keep<engine::RawImage, &MatchHud::smallMap>},
    {"BigMap", Kind::RawImage, &Keep<engine::RawImage, &MatchHud::bigMap>},
    {"LoadingScreen", Kind::Image, &Keep<Image, &MatchHud::loadingScreen>},
    {"GameResult", Kind::Image, &Keep<Image, &MatchHud::gameFinishedImage>},
    {"GameResultText", Kind::Text},
    {"Joystick", Kind::Image, &KeepMobileObject<&MatchHud::ballRoller>},
    {"FireLeft", Kind::Image, &KeepMobileObject<&MatchHud::fireLeft>},
    {"FireRight", Kind::Image, &KeepMobileObject<&MatchHud::fireRight>},
};

// The phone's soldier buttons: each calls its operation on the local player of the moment.
// Buttons for a soldier on foot go away while he rides a vehicle (MobileHudState).
struct SoldierButtonRole {
    const char* id;
    void (SoldierAnimator::*onClick)();
    bool onFootOnly = true;
};
const SoldierButtonRole soldierButtons[] = {
    {"JumpButton", &SoldierAnimator::JumpUpMobile},       {"CrouchButton", &SoldierAnimator::CrouchMobile},
    {"ReloadButton", &SoldierAnimator::ReloadMobile},     {"AimButton", &SoldierAnimator::SetAiming},
    {"LeanLeftButton", &SoldierAnimator::LeanLeftMobile}, {"LeanRightButton", &SoldierAnimator::LeanRightMobile},
    {"Weapon1Button", &SoldierAnimator::SetWeapon1},      {"Weapon2Button", &SoldierAnimator::SetWeapon2},
    {"MeleeButton", &SoldierAnimator::SetWeaponMelee},    {"GrenadeButton", &SoldierAnimator::SetWeaponGrenade},
    {"MapButton", &SoldierAnimator::ToggleBigMap, false},
};

// A button's icon: the first image among its children.
engine::Image* IconOf(engine::GameObject& button) {
    for (engine::Transform* child : button.transform().Children())
        if (auto* image = child->gameObject().GetComponent<engine::Image>()) return image;
    return nullptr;
}

std::string CheckHudRoles(const std::vector<HudElement>& elements, const std::string& file) {
    for (const HudRole& role : hudRoles)
        if (std::string error = CheckHudRole(elements, role.id, role.kind, file, "the HUD"); !error.empty())
            return error;
    return {};
}

// The HUD under "Canvas" from its data file, bound to the match manager.
void BuildHud(engine::Transform& canvas, NetworkManager& nm, const std::vector<HudElement>& elements) {
    const auto built = BuildHudElements(canvas, elements);
    nm.Hud().mobileUI.clear();
    NetworkManager* manager = &nm;
    for (const HudRole& role : hudRoles) {
        // Loading checked that every control is there; a hand-made asset list may still lack some.
        auto it = built.find(role.id);
        if (it == built.end()) continue;
        if (role.bind) role.bind(nm, it->second);
        if (auto* button = ComponentOf<engine::Button>(it->second); button && role.onClick)
            button->onClick.AddListener([manager, action = role.onClick] { (manager->*action)(); });
    }
    auto* hudState = canvas.gameObject().AddComponent<MobileHudState>();
    hudState->manager = manager;
    hudState->getInIcon = TouchSprite("getin");
    hudState->getOutIcon = TouchSprite("getout");
    if (auto it = built.find("GetInButton"); it != built.end()) {
        hudState->rideLabel = engine::ui::LabelOf(*it->second);
        hudState->rideIcon = IconOf(*it->second);
    }
    auto face = [&](const char* id) { return BuiltComponent<engine::Image>(built, id); };
    hudState->weapon1Face = face("Weapon1Button");
    hudState->weapon2Face = face("Weapon2Button");
    hudState->meleeFace = face("MeleeButton");
    hudState->grenadeFace = face("GrenadeButton");
    for (const SoldierButtonRole& role : soldierButtons) {
        auto it = built.find(role.id);
        if (it == built.end()) continue;
        KeepMobile(nm, it->second);
        if (role.onFootOnly) hudState->onFootOnly.emplace_back(it->second);
        // The label and the icon dim; the pad keeps its own transparency.
        auto* dim = it->second->AddComponent<MyButton>();
        dim->dimText = engine::ui::LabelOf(*it->second);
        dim->dimImage = IconOf(*it->second);
        if (auto* button = ComponentOf<engine::Button>(it->second))
            button->onClick.AddListener([manager, action = role.onClick] {
                if (SoldierAnimator* p = manager->player.get()) (p->*action)();
            });
    }
    // The phone's controls where the layout editor left them.
    auto* layout = canvas.gameObject().AddComponent<CustomizeControlsUI>();
    for (const char* id : movableControls) {
        auto it = built.find(id);
        layout->objects.emplace_back(it == built.end() ? nullptr : it->second);
    }
    // The death card, hit marks, damage arc, health, team totals and plane readout.
    auto* feedback = canvas.gameObject().AddComponent<MatchFeedback>();
    feedback->manager = manager;
    feedback->deathCard = face("DeathCard");
    feedback->deathText = BuiltComponent<engine::Text>(built, "DeathCardText");
    feedback->deathCountdown = BuiltComponent<engine::Text>(built, "DeathCountdown");
    feedback->hitConfirm = face("HitConfirm");
    if (auto it = built.find("DamageArcPivot"); it != built.end()) feedback->damageArcPivot = it->second;
    feedback->damageArc = face("DamageArc");
    feedback->healthText = BuiltComponent<engine::Text>(built, "HealthText");
    feedback->healthBar = face("HealthBar");
    feedback->healthFill = face("HealthFill");
    feedback->teamTotals = BuiltComponent<engine::Text>(built, "TeamTotals");
    feedback->planeReadout = BuiltComponent<engine::Text>(built, "PlaneReadout");
    feedback->scoreKills = BuiltComponent<engine::Text>(built, "ScoreKills");
    feedback->scoreDeaths = BuiltComponent<engine::Text>(built, "ScoreDeaths");
    feedback->scorePing = BuiltComponent<engine::Text>(built, "ScorePing");
    auto* results = canvas.gameObject().AddComponent<ResultsCard>();
    results->manager = manager;
    results->card = face("ResultsCard");
    results->title = BuiltComponent<engine::Text>(built, "ResultsTitle");
    results->standings = BuiltComponent<engine::Text>(built, "ResultsStandings");
    results->own = BuiltComponent<engine::Text>(built, "ResultsOwn");
    results->continueButton = BuiltComponent<engine::Button>(built, "ResultsContinue");
    nm.resultsBeforeLeaving = [card = engine::Ref<ResultsCard>(results)](std::function<void()> leave) {
        return card && card->ShowBeforeLeaving(std::move(leave));
    };
    auto* taken = canvas.gameObject().AddComponent<TakenVehicles>();
    taken->manager = manager;
    if (auto it = built.find("TakenNotice"); it != built.end()) taken->takenNotice = it->second;
    feedback->hitSound = canvas.gameObject().AddComponent<engine::AudioSource>();
    feedback->hitSound->playOnAwake = false;
    // Values above 1 act as full intensity; the soldier sets the alpha from its health.
    if (nm.Hud().healthDisplay) nm.Hud().healthDisplay->color = {1, 2, 3, 0};
}

}  // namespace

AssetResult<MatchAssets> LoadMatchAssets() {
    auto maps = LoadMatchMaps();
    if (!maps) return {std::nullopt, maps.error};
    auto popups = LoadPopupAsset(AssetPath("ui/popups.json"));
    if (!popups) return {std::nullopt, popups.error};
    auto hud = LoadHudAsset(AssetPath("ui/hud.json"));
    if (!hud) return {std::nullopt, hud.error};
    if (std::string error = CheckHudRoles(*hud.value, AssetPath("ui/hud.json")); !error.empty())
        return {std::nullopt, error};
    MatchAssets assets;
    assets.maps = std::move(*maps.value);
    assets.popups = std::move(*popups.value);
    assets.hud = std::move(*hud.value);
    return {std::move(assets), {}};
}

void SetMatchAssets(MatchAssets assets) { CachedAssets() = std::move(assets); }

void RegisterMatchScene(engine::World& world) {
    if (std::string error = RegisterSoldierTemplates(world); !error.empty()) engine::Log::Write(error);
    world.RegisterScene(matchSceneIndex, "Match", [](engine::World& w) {
        BuildFromCachedAssets(w, CachedAssets(), &LoadMatchAssets, &BuildMatchScene);
    });
}

void BuildMatchScene(engine::World& world, const MatchAssets& assets) {
    engine::World::BuildScope scope(world);

    engine::Canvas* canvas = engine::ui::MakeCanvas(world, "Canvas");
    // A phone's screen may be dense or wide: the HUD keeps its share of the height there, so the
    // thumbs' controls are as big on 2340 × 1080 as on 1280 × 720.
    if (engine::Platform::deviceType() == engine::DeviceType::Handheld) canvas->referenceHeight = handheldLayoutHeight;
    // Both overhead maps show one picture drawn by a camera straight above the map in play; each map
    // carries its own camera, so the maps a match drops take theirs along.
    auto overhead = std::make_shared<engine::RenderTexture>(256, 256);
    std::vector<engine::Ref<Map>> maps;
    std::vector<OverheadMapCamera*> mapCameras;
    for (const MapData& data : assets.maps) {
        engine::GameObject* root = BuildMapObject(world, data);
        maps.emplace_back(root->GetComponent<Map>());
        float extent = 10;
        for (const MapBox& b : data.boxes) extent = std::max({extent, b.size.x * 0.5f, b.size.z * 0.5f});
        engine::GameObject* eye = world.CreateObject("OverheadCamera", &root->transform());
        eye->transform().SetLocalPosition({0, 200, 0});
        eye->transform().SetLocalEulerAngles({90, 0, 0});
        auto* camera = eye->AddComponent<engine::Camera>();
        camera->orthographic = true;
        camera->orthographicSize = extent + 2;
        camera->farClipPlane = 400;
        camera->depth = -10;
        camera->targetTexture = overhead;
        camera->cullingMask &= ~(1u << kNameTagLayer);
        mapCameras.push_back(eye->AddComponent<OverheadMapCamera>());
    }

    // The local player is made before the match manager so that its own creation runs first.
    engine::GameObject* soldierObject = BuildLocalSoldier(world, nullptr);
    SoldierAnimator* soldier = soldierObject ? soldierObject->GetComponent<SoldierAnimator>() : nullptr;

    engine::GameObject* master = world.CreateObject("NetworkMaster");
    master->AddComponent<engine::AudioSource>()->playOnAwake = false;  // the weapons play through it
    auto* nm = master->AddComponent<NetworkManager>();
    // The HUD belongs to the canvas it is drawn on; the manager and the soldiers reach it from there.
    MatchHud* hud = canvas->gameObject().AddComponent<MatchHud>();
    nm->SetHud(hud);
    nm->localData = master->AddComponent<PlayerDatas>();
    hud->hitMarker = master->AddComponent<engine::AudioSource>();
    hud->hitMarker->playOnAwake = false;
    hud->hitMarker->clip = engine::GeneratedSounds::HitMarker();
    nm->maps = maps;
    nm->player = soldier;
    if (soldier) soldier->masterController = nm;
    if (soldier && soldier->mapIcon) hud->mapicon = &soldier->mapIcon->gameObject();
    if (const engine::Template* t = world.FindTemplate("playerPrefab")) nm->playerPrefab = *t;
    for (const PopupSpec& spec : assets.popups) {
        engine::Template t = MakePopupTemplate(spec);
        if (spec.role == "pause")
            nm->pausePrefab = t;
        else if (spec.role == "disconnect")
            nm->disconnectPrefab = t;
        else if (spec.role == "serverFull")
            nm->maxoutPrefab = t;
        else if (spec.role == "clientTooOld")
            nm->oldVersionPrefab = t;
        else if (spec.role == "message" && nm->localData)
            nm->localData->popupPrefab = t;
        world.RegisterTemplate(std::move(t));
    }
    BuildHud(canvas->transform(), *nm, assets.hud);
    if (hud->smallMap) hud->smallMap->texture = overhead;
    if (hud->bigMap) hud->bigMap->texture = overhead;
    for (OverheadMapCamera* c : mapCameras) c->displays = {hud->smallMap, hud->bigMap};
}

}  // namespace kestrune
