#include "src/scenes/MatchScene.h"

#include <algorithm>
#include <optional>

#include "engine/audio/AudioSource.h"
#include "engine/audio/GeneratedSounds.h"
#include "engine/log/Log.h"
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
#include "src/match/Map.h"
#include "src/match/NetworkManager.h"
#include "src/profile/PlayerDatas.h"
#include "src/soldier/SoldierAnimator.h"
#include "src/soldier/SoldierLayers.h"
#include "src/soldier/SoldierTemplate.h"

namespace kestrune {

namespace {

std::optional<MatchAssets>& CachedAssets() {
    static std::optional<MatchAssets> assets;
    return assets;
}

using engine::ui::Layout;

// The HUD controls the match manager drives, by their id in the HUD file and the kind they must be.
struct HudRole {
    const char* id;
    HudElement::Kind kind;
};
constexpr HudRole hudRoles[] = {
    {"HealthOverlay", HudElement::Kind::Image},  {"ScopeOverlay", HudElement::Kind::Image},
    {"Crosshair", HudElement::Kind::Object},     {"HitMarker", HudElement::Kind::Image},
    {"AmmoText", HudElement::Kind::Text},        {"ScoreNames", HudElement::Kind::Text},
    {"ScoreValues", HudElement::Kind::Text},     {"Timer", HudElement::Kind::Text},
    {"ChatPanel", HudElement::Kind::Object},     {"MessageBox", HudElement::Kind::Text},
    {"ChatInput", HudElement::Kind::InputField}, {"ChatSend", HudElement::Kind::Button},
    {"ChatToggle", HudElement::Kind::Button},    {"ScoreToggle", HudElement::Kind::Button},
    {"PauseButton", HudElement::Kind::Button},   {"GetInButton", HudElement::Kind::Button},
    {"SmallMap", HudElement::Kind::RawImage},    {"BigMap", HudElement::Kind::RawImage},
    {"LoadingScreen", HudElement::Kind::Image},  {"GameResult", HudElement::Kind::Image},
    {"GameResultText", HudElement::Kind::Text},  {"Joystick", HudElement::Kind::Image},
    {"FireLeft", HudElement::Kind::Image},       {"FireRight", HudElement::Kind::Image},
};

std::string CheckHudRoles(const std::vector<HudElement>& elements, const std::string& file) {
    for (const HudRole& role : hudRoles) {
        auto it = std::find_if(elements.begin(), elements.end(), [&](const HudElement& e) { return e.id == role.id; });
        if (it == elements.end()) return file + ": the HUD needs an element \"" + role.id + "\"";
        if (it->kind != role.kind) return file + ": \"" + role.id + "\" is of the wrong kind";
    }
    return {};
}

template <class T>
T* ComponentOf(const std::map<std::string, engine::GameObject*>& built, const char* id) {
    auto it = built.find(id);
    return it == built.end() ? nullptr : it->second->GetComponent<T>();
}

// The HUD under "Canvas" from its data file, bound to the match manager.
void BuildHud(engine::Transform& canvas, NetworkManager& nm, const std::vector<HudElement>& elements) {
    const auto built = BuildHudElements(canvas, elements);
    // Loading checked that every control is there; a hand-made asset list may still lack some.
    auto object = [&](const char* id) -> engine::GameObject* {
        auto it = built.find(id);
        return it == built.end() ? nullptr : it->second;
    };
    nm.healthDisplay = ComponentOf<engine::Image>(built, "HealthOverlay");
    nm.scopeDisplay = ComponentOf<engine::Image>(built, "ScopeOverlay");
    nm.crossHair = object("Crosshair");
    nm.hitMarkerDisplay = ComponentOf<engine::Image>(built, "HitMarker");
    nm.ammoTex = ComponentOf<engine::Text>(built, "AmmoText");
    nm.score1 = ComponentOf<engine::Text>(built, "ScoreNames");
    nm.score2 = ComponentOf<engine::Text>(built, "ScoreValues");
    nm.timerText = ComponentOf<engine::Text>(built, "Timer");
    nm.chatParent = object("ChatPanel");
    nm.messageBox = ComponentOf<engine::Text>(built, "MessageBox");
    nm.chatInput = ComponentOf<engine::InputField>(built, "ChatInput");
    nm.vehicleRidingButton = ComponentOf<engine::Button>(built, "GetInButton");
    nm.smallMap = ComponentOf<engine::RawImage>(built, "SmallMap");
    nm.bigMap = ComponentOf<engine::RawImage>(built, "BigMap");
    nm.loadingScreen = ComponentOf<engine::Image>(built, "LoadingScreen");
    nm.gameFinishedImage = ComponentOf<engine::Image>(built, "GameResult");
    nm.ballRoller = object("Joystick");
    nm.fireLeft = object("FireLeft");
    nm.fireRight = object("FireRight");
    nm.mobileUI = {nm.ballRoller, nm.fireLeft, nm.fireRight};
    // Values above 1 act as full intensity; the soldier sets the alpha from its health.
    if (nm.healthDisplay) nm.healthDisplay->color = {1, 2, 3, 0};

    NetworkManager* manager = &nm;
    const std::pair<const char*, void (NetworkManager::*)()> actions[] = {
        {"ChatSend", &NetworkManager::PlayerChatMessages},
        {"ChatToggle", &NetworkManager::ToggleChat},
        {"ScoreToggle", &NetworkManager::SwapScoreEnabled},
        {"PauseButton", &NetworkManager::TogglePause},
    };
    for (const auto& [id, action] : actions)
        if (auto* button = ComponentOf<engine::Button>(built, id))
            button->onClick.AddListener([manager, action] { (manager->*action)(); });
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
        if (!CachedAssets()) {
            auto loaded = LoadMatchAssets();
            if (!loaded) {
                engine::Log::Write(loaded.error);
                return;
            }
            CachedAssets() = std::move(*loaded.value);
        }
        BuildMatchScene(w, *CachedAssets());
    });
}

void BuildMatchScene(engine::World& world, const MatchAssets& assets) {
    engine::World::BuildScope scope(world);

    engine::Canvas* canvas = engine::ui::MakeCanvas(world, "Canvas");
    // Both overhead maps show one picture drawn by a camera straight above the map in play; each map
    // carries its own camera, so the maps a match drops take theirs along.
    auto overhead = std::make_shared<engine::RenderTexture>(256, 256);
    std::vector<engine::Ref<Map>> maps;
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
    }

    // The local player is made before the match manager so that its own creation runs first.
    engine::GameObject* soldierObject = BuildLocalSoldier(world, nullptr);
    SoldierAnimator* soldier = soldierObject ? soldierObject->GetComponent<SoldierAnimator>() : nullptr;

    engine::GameObject* master = world.CreateObject("NetworkMaster");
    master->AddComponent<engine::AudioSource>()->playOnAwake = false;  // the weapons play through it
    auto* nm = master->AddComponent<NetworkManager>();
    nm->localData = master->AddComponent<PlayerDatas>();
    nm->hitMarker = master->AddComponent<engine::AudioSource>();
    nm->hitMarker->playOnAwake = false;
    nm->hitMarker->clip = engine::GeneratedSounds::HitMarker();
    nm->maps = maps;
    nm->player = soldier;
    if (soldier) soldier->masterController = nm;
    if (soldier && soldier->mapIcon) nm->mapicon = &soldier->mapIcon->gameObject();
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
        world.RegisterTemplate(std::move(t));
    }
    BuildHud(canvas->transform(), *nm, assets.hud);
    if (nm->smallMap) nm->smallMap->texture = overhead;
    if (nm->bigMap) nm->bigMap->texture = overhead;
}

}  // namespace kestrune
