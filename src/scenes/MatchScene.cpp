#include "src/scenes/MatchScene.h"

#include <algorithm>
#include <functional>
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
#include "src/frontend/Translator.h"
#include "src/match/Map.h"
#include "src/match/NetworkManager.h"
#include "src/profile/PlayerDatas.h"
#include "src/soldier/SoldierAnimator.h"
#include "src/soldier/SoldierTemplate.h"

namespace kestrune {

namespace {

std::optional<MatchAssets>& CachedAssets() {
    static std::optional<MatchAssets> assets;
    return assets;
}

using engine::ui::Layout;

// A HUD button whose caption turns Chinese with the language setting.
engine::Button* HudButton(engine::Transform& parent, const char* name, const Layout& layout, const char* english,
                          const char* chinese, std::function<void()> onClick = {}) {
    engine::Button* button = engine::ui::MakeButton(parent, name, layout, english, std::move(onClick));
    if (engine::Text* label = engine::ui::LabelOf(button->gameObject()))
        label->gameObject().AddComponent<Translator>()->chineseTranslation = chinese;
    return button;
}

// The HUD under "Canvas", laid out against the screen corners so any window size works.
void BuildHud(engine::Transform& canvas, NetworkManager& nm) {
    using engine::ui::MakeImage;
    using engine::ui::MakeObject;
    using engine::ui::MakeText;
    const float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
    const engine::Vector2 topLeft{0, 1}, topRight{1, 1}, bottomLeft{0, 0}, bottomRight{1, 0}, top{0.5f, 1};

    nm.healthDisplay = MakeImage(canvas, "HealthOverlay", Layout::Fill(), {1, 2, 3, 0});
    nm.healthDisplay->raycastTarget = false;
    nm.scopeDisplay = MakeImage(canvas, "ScopeOverlay", Layout::Fill(), {0, 0, 0, 0.9f});
    nm.scopeDisplay->raycastTarget = false;
    nm.scopeDisplay->SetEnabled(false);

    engine::GameObject* cross = &MakeObject(canvas, "Crosshair", Layout::Centered({40, 40}))->gameObject();
    MakeImage(cross->transform(), "Horizontal", Layout::Centered({22, 2}), {1, 1, 1, 0.9f})->raycastTarget = false;
    MakeImage(cross->transform(), "Vertical", Layout::Centered({2, 22}), {1, 1, 1, 0.9f})->raycastTarget = false;
    nm.crossHair = cross;
    nm.hitMarkerDisplay = MakeImage(canvas, "HitMarker", Layout::Centered({18, 18}), {1, 0.2f, 0.2f, 0.9f});
    nm.hitMarkerDisplay->raycastTarget = false;
    nm.hitMarkerDisplay->SetEnabled(false);
    nm.ammoTex = MakeText(canvas, "AmmoText", Layout::Anchored(bottomRight, {-30, 30}, {220, 50}), "", 30,
                          engine::TextAnchor::LowerRight);

    nm.score1 = MakeText(canvas, "ScoreNames", Layout::Anchored(top, {-90, -90}, {320, h - 180}, {0.5f, 1}), "", 20,
                         engine::TextAnchor::UpperLeft);
    nm.score2 = MakeText(canvas, "ScoreValues", Layout::Anchored(top, {160, -90}, {100, h - 180}, {0.5f, 1}), "", 20,
                         engine::TextAnchor::UpperRight);
    nm.score1->SetEnabled(false);
    nm.score2->SetEnabled(false);
    nm.timerText = MakeText(canvas, "Timer", Layout::Anchored(top, {0, -10}, {240, 40}), "", 26);

    engine::GameObject* chat =
        &MakeObject(canvas, "ChatPanel", Layout::Anchored(bottomLeft, {20, 130}, {420, 220}))->gameObject();
    nm.chatParent = chat;
    nm.messageBox = MakeText(chat->transform(), "MessageBox", Layout::Fill(), "", 16, engine::TextAnchor::LowerLeft);
    engine::RectTransform* chatBar = MakeObject(canvas, "ChatBar", Layout::Anchored(bottomLeft, {20, 80}, {420, 40}));
    engine::GameObject* field =
        &MakeObject(chatBar->transform(), "ChatInput", Layout::Anchored(bottomLeft, {0, 0}, {330, 40}))->gameObject();
    MakeImage(field->transform(), "Background", Layout::Fill(), {0, 0, 0, 0.5f});
    auto* input = field->AddComponent<engine::InputField>();
    input->textComponent =
        MakeText(field->transform(), "Text", Layout::Fill(8, 0, 8, 0), "", 18, engine::TextAnchor::MiddleLeft);
    input->characterLimit = 120;
    nm.chatInput = input;
    NetworkManager* manager = &nm;
    HudButton(chatBar->transform(), "ChatSend", Layout::Anchored(bottomRight, {0, 0}, {80, 40}), "Send", "发送",
              [manager] { manager->PlayerChatMessages(); });
    HudButton(canvas, "ChatToggle", Layout::Anchored(bottomLeft, {20, 30}, {80, 36}), "Chat", "聊天",
              [manager] { manager->ToggleChat(); });
    HudButton(canvas, "ScoreToggle", Layout::Anchored(topRight, {-20, -20}, {80, 36}), "Score", "比分",
              [manager] { manager->SwapScoreEnabled(); });
    HudButton(canvas, "PauseButton", Layout::Anchored(topRight, {-110, -20}, {80, 36}), "Pause", "暂停",
              [manager] { manager->TogglePause(); });

    nm.vehicleRidingButton =
        HudButton(canvas, "GetInButton", Layout::Anchored(bottomRight, {-30, 200}, {150, 50}), "Get in", "上车");
    nm.vehicleRidingButton->gameObject().SetActive(false);
    nm.smallMap =
        engine::ui::MakeRawImage(canvas, "SmallMap", Layout::Anchored(topLeft, {20, -20}, {200, 200}), nullptr);
    nm.bigMap = engine::ui::MakeRawImage(canvas, "BigMap", Layout::Centered({h - 80, h - 80}), nullptr);
    nm.bigMap->gameObject().SetActive(false);

    nm.loadingScreen =
        MakeImage(canvas, "LoadingScreen", Layout::Centered({w, h}, {-10000, 0}), engine::Color::black());
    nm.gameFinishedImage =
        MakeImage(canvas, "GameResult", Layout::Centered({520, 120}, {9000, 0}), {0.3f, 0.3f, 0.3f, 0.7f});
    MakeText(nm.gameFinishedImage->transform(), "GameResultText", Layout::Fill(), "", 48);

    // On-screen controls of a handheld; the match removes them on a desktop.
    nm.ballRoller = &MakeImage(canvas, "Joystick", Layout::Anchored(bottomLeft, {160, 160}, {160, 160}, {0.5f, 0.5f}),
                               {1, 1, 1, 0.25f})
                         ->gameObject();
    nm.fireLeft =
        &MakeImage(canvas, "FireLeft", Layout::Anchored(bottomLeft, {w * 0.3f, 140}, {120, 120}, {0.5f, 0.5f}),
                   {1, 0.3f, 0.3f, 0.3f})
             ->gameObject();
    nm.fireRight = &MakeImage(canvas, "FireRight", Layout::Anchored(bottomRight, {-160, 160}, {140, 140}, {0.5f, 0.5f}),
                              {1, 0.3f, 0.3f, 0.3f})
                        ->gameObject();
    nm.mobileUI = {nm.ballRoller, nm.fireLeft, nm.fireRight};
}

}  // namespace

AssetResult<MatchAssets> LoadMatchAssets() {
    auto maps = LoadMatchMaps();
    if (!maps) return {std::nullopt, maps.error};
    auto popups = LoadPopupAsset(AssetPath("ui/popups.json"));
    if (!popups) return {std::nullopt, popups.error};
    MatchAssets assets;
    assets.maps = std::move(*maps.value);
    assets.popups = std::move(*popups.value);
    return {std::move(assets), {}};
}

void SetMatchAssets(MatchAssets assets) { CachedAssets() = std::move(assets); }

NetworkManager* FindNetworkManager(engine::World& world) {
    engine::GameObject* master = world.Find("NetworkMaster");
    return master ? master->GetComponent<NetworkManager>() : nullptr;
}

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
    BuildHud(canvas->transform(), *nm);
    nm->smallMap->texture = overhead;
    nm->bigMap->texture = overhead;
}

}  // namespace kestrune
