/*
 * Loads the shop's controls and popups, refuses them if a needed control fails its check, and
 * builds the shop scene from them. Building starts with the camera and canvas, then turns the
 * elements into a map from id to object, through which the later steps find their controls. The
 * profile holder and the shop manager share one object, and the manager, the adverts and the
 * button listeners are wired to it. The wheel and its pointer are drawn pixel by pixel here, with
 * the wheel's colours read from the legend chips, so the controls must exist before the wheel is
 * drawn.
 */
#include "src/scenes/ShopScene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>

#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIBuilders.h"
#include "src/frontend/AdMobInitializer.h"
#include "src/frontend/BackOnEscape.h"
#include "src/frontend/ReviewButton.h"
#include "src/frontend/RewardedAdsButton.h"
#include "src/frontend/SceneIndexes.h"
#include "src/frontend/ShopManager.h"
#include "src/profile/PlayerDatas.h"

namespace kestrune {

namespace {

using Kind = HudElement::Kind;

// Returned by reference, so each build of the scene works on the same optional, which starts out
// empty.
std::optional<ShopAssets>& CachedAssets() {
    static std::optional<ShopAssets> assets;
    return assets;
}

// LoadShopAssets fails on the first of these that CheckHudRole objects to. "WheelPointer" is not
// listed, so a layout without it still loads and BuildShopScene skips its drawing.
const std::pair<const char*, Kind> roles[] = {
    {"BackButton", Kind::Button},   {"MoneyText", Kind::Text},     {"Wheel", Kind::Image},
    {"SpinButton", Kind::Button},   {"NoAdsButton", Kind::Button}, {"Freecoinsvid", Kind::Button},
    {"ReviewButton", Kind::Button}, {"LegendChip0", Kind::Image},  {"LegendChip1", Kind::Image},
    {"LegendChip2", Kind::Image},   {"LegendChip3", Kind::Image},
};

// The wheel's slices run counter-clockwise from the top, in the order and shares of the prize odds.
engine::Sprite DrawWheel(const std::array<engine::Color, 4>& colours) {
    constexpr int size = 256;
    // Running totals, not shares: slice i covers bounds[i] to bounds[i + 1], here 62, 8, 8 and 22
    // percent. They must rise and end at 1, and follow the prize odds if those change.
    constexpr float bounds[] = {0, 0.62f, 0.70f, 0.78f, 1};
    auto texture = std::make_shared<engine::Texture>();
    texture->width = texture->height = size;
    // Starts fully transparent, which is what the corners keep, since the loop skips pixels
    // outside the disc.
    texture->rgba.assign(static_cast<std::size_t>(size * size * 4), 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // The half pixel samples each pixel at its centre, so the disc lies evenly around the
            // middle of the texture. Rows count upward, so a positive dy is the upper half.
            const float dx = (static_cast<float>(x) + 0.5f) / size - 0.5f;
            const float dy = (static_cast<float>(y) + 0.5f) / size - 0.5f;
            const float r = std::hypot(dx, dy);
            // Distance inside the rim in pixels, clamped to serve as coverage: r = 0.498 gives
            // 0.002 * 256 = 0.512, an alpha of 131.
            const float edge = std::clamp((0.5f - r) * size, 0.0f, 1.0f);
            if (edge <= 0) continue;
            // Counter-clockwise from straight up, as a fraction of a turn.
            float turn = std::atan2(-dx, dy) / (2 * 3.14159265f);
            // atan2 gives minus half to plus half a turn. A pixel straight to the right gives
            // -0.25, becomes 0.75 and so falls in slice 2 (0.70 to 0.78).
            if (turn < 0) turn += 1;
            // The limit of 3 keeps the index inside the four colours even when rounding brings
            // turn up to exactly 1.
            int slice = 0;
            while (slice < 3 && turn >= bounds[slice + 1]) ++slice;
            engine::Color c = colours[static_cast<std::size_t>(slice)];
            // A light rim and a dark hub.
            if (r > 0.47f) c = {0.92f, 0.92f, 0.95f, 1};
            if (r < 0.07f) c = {0.15f, 0.15f, 0.18f, 1};
            std::uint8_t* p = &texture->rgba[static_cast<std::size_t>((y * size + x) * 4)];
            // Colour parts must lie within 0 to 1, as a larger value would wrap in the byte. The
            // chip's own alpha is ignored; only the edge coverage sets it.
            p[0] = static_cast<std::uint8_t>(std::lround(c.r * 255));
            p[1] = static_cast<std::uint8_t>(std::lround(c.g * 255));
            p[2] = static_cast<std::uint8_t>(std::lround(c.b * 255));
            p[3] = static_cast<std::uint8_t>(std::lround(edge * 255));
        }
    return {texture};
}

// The pointer above the wheel: a triangle pointing down at the slice that wins, in the image's colour.
engine::Sprite DrawPointer() {
    constexpr int size = 64;
    auto texture = std::make_shared<engine::Texture>();
    texture->width = texture->height = size;
    // All white and opaque; the loop rewrites only the alpha, which leaves the colour to the
    // image's tint.
    texture->rgba.assign(static_cast<std::size_t>(size * size * 4), 255);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Full width at the top, a point at the bottom; edges softened over a pixel.
            const float half = (static_cast<float>(y) + 0.5f) / size * 0.5f;
            const float u = (static_cast<float>(x) + 0.5f) / size - 0.5f;
            // In row 31 half is 0.246. Column 32 lies well inside and gets 255, column 47 is a
            // quarter covered and gets 63, and column 0 gets 0.
            const float a = std::clamp((half - std::fabs(u)) * size, 0.0f, 1.0f);
            texture->rgba[static_cast<std::size_t>((y * size + x) * 4 + 3)] = static_cast<std::uint8_t>(a * 255);
        }
    return {texture};
}

// Does nothing when the id was not built or has no Button.
void Click(const std::map<std::string, engine::GameObject*>& built, const char* id, std::function<void()> action) {
    if (auto* button = BuiltComponent<engine::Button>(built, id)) button->onClick.AddListener(std::move(action));
}

}  // namespace

AssetResult<ShopAssets> LoadShopAssets() {
    const std::string file = AssetPath("ui/shop.json");
    auto elements = LoadHudAsset(file);
    if (!elements) return {std::nullopt, elements.error};
    for (const auto& [id, kind] : roles)
        if (std::string error = CheckHudRole(*elements.value, id, kind, file, "the shop"); !error.empty())
            return {std::nullopt, error};
    auto popups = LoadPopupAsset(AssetPath("ui/popups.json"));
    if (!popups) return {std::nullopt, popups.error};
    return {ShopAssets{std::move(*elements.value), std::move(*popups.value)}, {}};
}

void RegisterShopScene(engine::World& world) {
    world.RegisterScene(shopSceneIndex, "Shop", [](engine::World& w) {
        BuildFromCachedAssets(w, CachedAssets(), &LoadShopAssets, &BuildShopScene);
    });
}

RewardedAdsButton* AddAdvertising(engine::World& world, const std::map<std::string, engine::GameObject*>& built,
                                  PlayerDatas* localData) {
    world.CreateObject("AdMobManager")->AddComponent<AdMobInitializer>();
    auto it = built.find("Freecoinsvid");
    if (it == built.end()) return nullptr;
    auto* ads = it->second->AddComponent<RewardedAdsButton>();
    ads->localData = localData;
    if (auto* button = it->second->GetComponent<engine::Button>()) button->interactable = false;
    return ads;
}

void BuildShopScene(engine::World& world, const ShopAssets& assets) {
    engine::World::BuildScope scope(world);
    engine::GameObject* view = world.CreateObject("ShopCamera");
    view->tag = "MainCamera";
    auto* camera = view->AddComponent<engine::Camera>();
    camera->clearFlags = engine::CameraClearFlags::SolidColor;
    camera->backgroundColor = {0.09f, 0.1f, 0.12f, 1};
    camera->cullingMask = 0;
    engine::Canvas* canvas = engine::ui::MakeCanvas(world, "Canvas", 0, 1200);
    const auto built = BuildHudElements(canvas->transform(), assets.elements);

    engine::GameObject* holder = world.CreateObject("Shop");
    auto* datas = holder->AddComponent<PlayerDatas>();
    datas->moneyText = BuiltComponent<engine::Text>(built, "MoneyText");
    auto* shop = holder->AddComponent<ShopManager>();
    shop->localData = datas;
    shop->noAdsButton = BuiltComponent<engine::Button>(built, "NoAdsButton");
    for (const PopupSpec& spec : assets.popups)
        if (spec.role == "message") {
            // Chosen by role, not by name; if several match, the last one is used. The template is
            // moved away on registration, so both copies must be taken first.
            engine::Template t = MakePopupTemplate(spec);
            datas->popupPrefab = t;
            shop->popupPrefab = t;
            world.RegisterTemplate(std::move(t));
        }

    // Chip i colours slice i, which keeps the legend and the wheel in agreement.
    std::array<engine::Color, 4> colours{};
    for (int i = 0; i < 4; ++i)
        if (auto* chip = BuiltComponent<engine::Image>(built, "LegendChip" + std::to_string(i)))
            colours[static_cast<std::size_t>(i)] = chip->color;
    if (auto* wheel = BuiltComponent<engine::Image>(built, "Wheel")) {
        wheel->sprite = DrawWheel(colours);
        shop->wheel = &wheel->gameObject();
    }

    if (auto* pointer = BuiltComponent<engine::Image>(built, "WheelPointer")) pointer->sprite = DrawPointer();

    AddAdvertising(world, built, datas);
    if (auto it = built.find("ReviewButton"); it != built.end()) it->second->AddComponent<ReviewButton>();

    // The listeners run after this function has returned, so they hold a copy of the pointer,
    // valid as long as the "Shop" object lives.
    ShopManager* s = shop;
    Click(built, "BackButton", [s] { s->ToScene(mainMenuSceneIndex); });
    GoBackOnEscape(BuiltComponent<engine::Button>(built, "BackButton"));
    Click(built, "SpinButton", [s] { s->SpinReward(); });
    Click(built, "NoAdsButton", [s] { s->RemoveAds(); });
}

}  // namespace kestrune
