/*
 * Builds the four menu screens (main menu, offline lobby, settings and server browser) out of
 * layouts, popups, weapons and maps read from data files. RegisterMenuScenes gives the world one
 * callback per screen, and all four draw on a single cached set of assets that LoadMenuAssets has
 * read and checked. Each builder opens a build scope, has BuildScreen make the camera, canvas and
 * controls, and gets back a map from control id to object. With that map it fills in the
 * references of the screen's controller component and connects the buttons to it. Controls named
 * in the role tables must exist or loading fails; other ids are looked up leniently, so a layout
 * may leave them out.
 */
#include "src/scenes/MenuScene.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/GeneratedSounds.h"
#include "engine/log/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/ModelKit.h"
#include "engine/render/Texture.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UIBuilders.h"
#include "src/frontend/BackOnEscape.h"
#include "src/frontend/MenuManager.h"
#include "src/frontend/ModelSoldier.h"
#include "src/frontend/RewardedAdsButton.h"
#include "src/frontend/SPLobbyManager.h"
#include "src/frontend/SceneIndexes.h"
#include "src/frontend/ServersSelect.h"
#include "src/frontend/SettingsManager.h"
#include "src/frontend/ShareButton.h"
#include "src/frontend/WeaponsManager.h"
#include "src/match/RecentMessages.h"
#include "src/models/SoldierModel.h"
#include "src/models/WeaponModels.h"
#include "src/profile/CustomFunctions.h"
#include "src/profile/PlayerDatas.h"
#include "src/scenes/MapPictures.h"
#include "src/scenes/MatchScene.h"
#include "src/scenes/ShopScene.h"
#include "src/soldier/SoldierTemplate.h"
#include "src/weapons/SoldierWeaponsManager.h"
#include "src/weapons/WeaponPoses.h"

namespace kestrune {

namespace {

using Kind = HudElement::Kind;

// The slot shared by the four registered scenes. It is a function-local static, so it is made
// empty on the first call, and callers get a reference and can fill it in place.
std::optional<MenuAssets>& CachedAssets() {
    static std::optional<MenuAssets> assets;
    return assets;
}

// Controls that menu.json must contain, each with the kind it must be. The main menu also looks up
// ids that are not listed here, such as ClassicButton, SideText and SoldierPicture; a layout
// without those still loads and the matching feature is left unconnected.
const std::pair<const char*, Kind> menuRoles[] = {
    {"NameInput", Kind::InputField},  {"SideDropdown", Kind::Dropdown}, {"LevelBar", Kind::Image},
    {"LevelText", Kind::Text},        {"MoneyText", Kind::Text},        {"LanguageButton", Kind::Button},
    {"OfflineButton", Kind::Button},  {"OnlineButton", Kind::Button},   {"LoadoutButton", Kind::Button},
    {"SettingsButton", Kind::Button}, {"NoticeButton", Kind::Button},   {"NoticeRedDot", Kind::Image},
    {"ShareButton", Kind::Button},
};
// The way to the shop and the rewarded-video button.
const std::pair<const char*, Kind> shopEntryRoles[] = {{"ShopButton", Kind::Button}, {"Freecoinsvid", Kind::Button}};
// DesktopOnlyGraphicsToggle does double duty through its id: BuildSettingsScene binds it by the
// full name and also collects it by the prefix DesktopOnly, so renaming it would affect both uses.
const std::pair<const char*, Kind> settingsRoles[] = {
    {"SensitivitySlider", Kind::Slider}, {"VolumeSlider", Kind::Slider},
    {"AimToggle", Kind::Toggle},         {"LeanToggle", Kind::Toggle},
    {"ThirdPersonToggle", Kind::Toggle}, {"DesktopOnlyGraphicsToggle", Kind::Toggle},
    {"BackButton", Kind::Button},        {"EnglishButton", Kind::Button},
    {"ChineseButton", Kind::Button},     {"TouchLayoutButton", Kind::Button},
};
// ServerList is a plain object because it is just the frame in which BuildServerBrowserScene makes
// the scroll view. ListNotice is looked up there too but is not required here.
const std::pair<const char*, Kind> serversRoles[] = {
    {"RegionDropdown", Kind::Dropdown},
    {"RefreshButton", Kind::Button},
    {"BackButton", Kind::Button},
    {"ServerList", Kind::Object},
};
// The MapPicture entries are not required, so a lobby layout with none of them, or with fewer than
// there are maps, passes the check.
const std::pair<const char*, Kind> lobbyRoles[] = {
    {"BotInput", Kind::InputField},   {"DifficultyDropdown", Kind::Dropdown}, {"MapDropdown", Kind::Dropdown},
    {"ModeDropdown", Kind::Dropdown}, {"StartButton", Kind::Button},          {"BackButton", Kind::Button},
};

// Taking the table by reference to an array lets the compiler deduce N, so a table can grow
// without a count to maintain. The check stops at the first control that fails and returns its
// message; an empty string means that the whole table passed.
template <std::size_t N>
std::string CheckRoles(const std::vector<HudElement>& elements, const std::pair<const char*, Kind> (&roles)[N],
                       const std::string& file) {
    for (const auto& [id, kind] : roles)
        if (std::string error = CheckHudRole(elements, id, kind, file, "the screen"); !error.empty()) return error;
    return {};
}

// Adds an action to a button, and does nothing if the id is absent or its object has no Button.
// This is what lets a builder name optional buttons without testing for them. The action joins the
// listeners already there, such as the click sound from BuildScreen, and does not replace them.
void Click(const std::map<std::string, engine::GameObject*>& built, const char* id, std::function<void()> action) {
    if (auto* button = BuiltComponent<engine::Button>(built, id)) button->onClick.AddListener(std::move(action));
}

// Makes what the screens have in common and returns the built controls by id. It has to run first
// in each builder, since the later steps find their controls in the returned map.
std::map<std::string, engine::GameObject*> BuildScreen(engine::World& world, const char* cameraName,
                                                       const std::vector<HudElement>& elements) {
    engine::GameObject* view = world.CreateObject(cameraName);
    view->tag = "MainCamera";
    auto* camera = view->AddComponent<engine::Camera>();
    camera->clearFlags = engine::CameraClearFlags::SolidColor;
    camera->backgroundColor = {0.09f, 0.1f, 0.12f, 1};
    // With no layer in its mask this camera draws no scene objects and only clears to the
    // background colour. The preview soldier and the map pictures appear on screen through
    // textures filled by cameras of their own.
    camera->cullingMask = 0;
    engine::Canvas* canvas = engine::ui::MakeCanvas(world, "Canvas", 0, 1200);
    auto built = BuildHudElements(canvas->transform(), elements);
    // A dropdown looks like a button unless it shows that it opens.
    for (const auto& [id, object] : built)
        if (object->GetComponent<engine::Dropdown>())
            engine::ui::MakeText(object->transform(), "Arrow",
                                 engine::ui::Layout::Anchored({1, 0.5f}, {-4, 0}, {22, 24}), "\u25BC", 14,
                                 engine::TextAnchor::MiddleCenter, {0.3f, 0.3f, 0.33f, 1})
                ->raycastTarget = false;
    // Every button of a menu clicks audibly.
    auto* sound = view->AddComponent<engine::AudioSource>();
    // The listeners hold a Ref and test it before playing, so a click that comes after the audio
    // source is gone stays silent.
    engine::Ref<engine::AudioSource> clicker(sound);
    for (const auto& [id, object] : built)
        if (auto* button = object->GetComponent<engine::Button>())
            button->onClick.AddListener([clicker] {
                if (clicker) clicker->PlayOneShot(engine::GeneratedSounds::Click(), 0.7f);
            });
    return built;
}

// Entries whose id starts with prefix, in file order (title pictures, map pictures).
std::vector<engine::Ref<engine::GameObject>> Numbered(const std::vector<HudElement>& elements,
                                                      const std::map<std::string, engine::GameObject*>& built,
                                                      const std::string& prefix) {
    // Walks the element list and not the map, because the map is sorted by id as text: there
    // MapPicture10 would come before MapPicture2. The order matters to the lobby, which pairs
    // pictures with maps by position. An entry inside another element is skipped even if its id
    // has the prefix.
    std::vector<engine::Ref<engine::GameObject>> out;
    for (const HudElement& e : elements)
        if (e.id.rfind(prefix, 0) == 0 && e.parent.empty())
            if (auto it = built.find(e.id); it != built.end()) out.emplace_back(it->second);
    return out;
}

// The preview's weapons: each weapon's model alone, without the weapon's behaviour.
void AddPreviewWeapons(SoldierWeaponsManager& list, const std::vector<std::shared_ptr<const WeaponSpec>>& weapons) {
    // The specs and the weapons are parallel lists: the same index must mean the same weapon in
    // both.
    list.specs = weapons;
    for (const auto& spec : weapons) {
        // A missing spec still takes up a place, as an empty entry. Skipping it would shift each
        // later weapon down by one against the specs.
        if (!spec) {
            list.weapons.emplace_back();
            continue;
        }
        // The template holds a name and a function that builds the model when it is called. The
        // function captures the shared pointer by value, so the spec stays alive for as long as
        // the template does, whatever happens to the list it came from.
        list.weapons.push_back({"Preview" + spec->name, [spec](engine::World& w) {
                                    WeaponModelOptions options;
                                    options.scoped = spec->scoped;
                                    engine::GameObject* root = BuildWeaponModel(w, nullptr, spec->model, options).root;
                                    if (root) root->name = "Preview" + spec->name;
                                    return root;
                                }});
    }
}

// Both skins far below the menu's own view, filmed by a camera of their own into the picture.
ModelSoldier* BuildPreview(engine::World& world, engine::RawImage* picture,
                           const std::vector<std::shared_ptr<const WeaponSpec>>& weapons) {
    // Without a picture to show it in, no stage, soldier or camera is made, and the menu's
    // soldierModel is null.
    if (!picture) return nullptr;
    engine::GameObject* stage = engine::kit::Node(world, nullptr, "PreviewStage", {0, -500, 0});
    engine::GameObject* root = engine::kit::Node(world, &stage->transform(), "PreviewSoldier");
    auto* model = root->AddComponent<ModelSoldier>();
    auto* list = root->AddComponent<SoldierWeaponsManager>();
    AddPreviewWeapons(*list, weapons);
    model->weaponsManager = list;
    // Both skins are built at once under the same root, and the model component is given both
    // rigs, so changing sides needs no rebuilding here.
    SoldierRig russian = BuildSoldierSkin(world, &root->transform(), SoldierSkin::Russian());
    SoldierRig american = BuildSoldierSkin(world, &root->transform(), SoldierSkin::American());
    for (SoldierRig* rig : {&russian, &american}) {
        if (rig->gunAnchor) rig->gunAnchor->gameObject().tag = "Gun";
        if (rig->rootSpine) TagVisibleParts(*rig->rootSpine);
    }
    model->russianRig = russian;
    model->americanRig = american;
    model->russianRootbone = russian.skin;
    model->americanRootbone = american.skin;
    // A rig may come without a head, in which case the head's parent is null too.
    model->russianHeadParent = russian.head ? russian.head->parent() : nullptr;
    model->americanHeadParent = american.head ? american.head->parent() : nullptr;

    // The camera draws into this texture and the picture on the menu displays it, so both must be
    // given the same one.
    auto texture = std::make_shared<engine::RenderTexture>(300, 340);
    // The camera stands 6.2 in front of the soldier and is turned by 180 degrees to look back at
    // him. The tilt of 2 degrees lowers its line of sight by about 0.22 over that distance, from a
    // height of 1.05 to about 0.83 where he stands.
    engine::GameObject* eye =
        engine::kit::Node(world, &stage->transform(), "PreviewCamera", {0, 1.05f, 6.2f}, {2, 180, 0});
    auto* camera = eye->AddComponent<engine::Camera>();
    // From afar through a narrow lens: a weapon held towards the camera stays inside the picture.
    camera->fieldOfView = 25;
    camera->nearClipPlane = 0.1f;
    // The soldier is 6.2 away, so 20 leaves ample room behind him while the range stays short.
    camera->farClipPlane = 20;
    camera->depth = -20;
    camera->clearFlags = engine::CameraClearFlags::SolidColor;
    camera->backgroundColor = {0.14f, 0.15f, 0.18f, 1};
    camera->targetTexture = texture;
    picture->texture = texture;
    return model;
}

// The picture shared from a phone: the title's colours in three bands.
std::shared_ptr<engine::Texture> SharePicture() {
    auto picture = std::make_shared<engine::Texture>();
    picture->width = 256;
    picture->height = 128;
    // Four bytes for each pixel, 131072 in all, in the order red, green, blue, alpha.
    picture->rgba.resize(256 * 128 * 4);
    const std::uint8_t bands[3][3] = {{140, 51, 38}, {51, 77, 128}, {77, 102, 56}};
    for (int y = 0; y < picture->height; ++y)
        for (int x = 0; x < picture->width; ++x) {
            // Integer division turns the row into a band number: rows 0 to 42 give 0, rows 43 to
            // 85 give 1 and rows 86 to 127 give 2. The last row gives 381 / 128 = 2, so the index
            // stays inside the three bands.
            const std::uint8_t* c = bands[y * 3 / picture->height];
            // Rows follow one another without padding. The pixel at x = 1, y = 1 starts at byte
            // (256 + 1) * 4 = 1028, and the last pixel starts at 131068, which leaves exactly its
            // four bytes.
            std::uint8_t* p = &picture->rgba[static_cast<std::size_t>((y * picture->width + x) * 4)];
            p[0] = c[0];
            p[1] = c[1];
            p[2] = c[2];
            p[3] = 255;
        }
    return picture;
}

}  // namespace

// Reads the files one after another and gives up at the first that cannot be read or lacks a
// required control, returning that message and no assets. The caller therefore gets either a
// complete set or none, never a part of one.
AssetResult<MenuAssets> LoadMenuAssets() {
    MenuAssets assets;
    const std::string menuFile = AssetPath("ui/menu.json");
    auto menu = LoadHudAsset(menuFile);
    if (!menu) return {std::nullopt, menu.error};
    // The check reads the loaded list in place, so it must come before the list is moved into the
    // assets.
    if (std::string error = CheckRoles(*menu.value, menuRoles, menuFile); !error.empty()) return {std::nullopt, error};
    if (std::string error = CheckRoles(*menu.value, shopEntryRoles, menuFile); !error.empty())
        return {std::nullopt, error};
    const std::string lobbyFile = AssetPath("ui/lobby.json");
    auto lobby = LoadHudAsset(lobbyFile);
    if (!lobby) return {std::nullopt, lobby.error};
    if (std::string error = CheckRoles(*lobby.value, lobbyRoles, lobbyFile); !error.empty())
        return {std::nullopt, error};
    const std::string settingsFile = AssetPath("ui/settings.json");
    auto settings = LoadHudAsset(settingsFile);
    if (!settings) return {std::nullopt, settings.error};
    if (std::string error = CheckRoles(*settings.value, settingsRoles, settingsFile); !error.empty())
        return {std::nullopt, error};
    assets.settings = std::move(*settings.value);
    const std::string serversFile = AssetPath("ui/servers.json");
    auto servers = LoadHudAsset(serversFile);
    if (!servers) return {std::nullopt, servers.error};
    if (std::string error = CheckRoles(*servers.value, serversRoles, serversFile); !error.empty())
        return {std::nullopt, error};
    assets.servers = std::move(*servers.value);
    // The popups' roles are not checked here. The builders pick popups by role, and a role that
    // the file lacks leaves the matching prefab field as it was.
    auto popups = LoadPopupAsset(AssetPath("ui/popups.json"));
    if (!popups) return {std::nullopt, popups.error};
    auto weapons = LoadWeaponSpecs(AssetPath("weapons.json"));
    if (!weapons) return {std::nullopt, weapons.error};
    assets.weapons = IndexWeaponSpecs(*weapons.value);
    auto maps = LoadMatchMaps();
    if (!maps) return {std::nullopt, maps.error};
    assets.maps = std::move(*maps.value);
    assets.menu = std::move(*menu.value);
    assets.lobby = std::move(*lobby.value);
    assets.popups = std::move(*popups.value);
    return {std::move(assets), {}};
}

// Registers the four screens under their build indexes. BuildMainMenuScene asks the world whether
// the server browser and settings scenes exist before it enables their buttons, so these
// registrations must be made before the main menu is built.
void RegisterMenuScenes(engine::World& world) {
    // Wraps a builder in the callback form that the world expects. The inner lambda copies the
    // function pointer, since the parameter is gone by the time a scene loads, and it fetches the
    // cached assets at that moment, not at registration.
    auto build = [](void (*builder)(engine::World&, const MenuAssets&)) {
        return [builder](engine::World& w) { BuildFromCachedAssets(w, CachedAssets(), &LoadMenuAssets, builder); };
    };
    world.RegisterScene(mainMenuSceneIndex, "Menu", build(&BuildMainMenuScene));
    world.RegisterScene(offlineLobbySceneIndex, "OfflineLobby", build(&BuildOfflineLobbyScene));
    world.RegisterScene(settingsSceneIndex, "Settings", build(&BuildSettingsScene));
    world.RegisterScene(serverBrowserSceneIndex, "ServerBrowser", build(&BuildServerBrowserScene));
}

// Builds the main menu. The PlayerDatas component comes first because the notices and the
// advertising are both handed a pointer to it, and the buttons are connected last, once the
// components they call exist.
void BuildMainMenuScene(engine::World& world, const MenuAssets& assets) {
    // The scope is a named local, so it lasts until the builder returns and covers everything made
    // below.
    engine::World::BuildScope scope(world);
    const auto built = BuildScreen(world, "MenuCamera", assets.menu);

    engine::GameObject* holder = world.CreateObject("MenuMaster");
    auto* datas = holder->AddComponent<PlayerDatas>();
    datas->moneyText = BuiltComponent<engine::Text>(built, "MoneyText");
    auto* notices = holder->AddComponent<RecentMessages>();
    notices->localData = datas;
    // The notices get the whole object of the red dot, not just its image.
    if (auto it = built.find("NoticeRedDot"); it != built.end()) notices->RedDotImage = it->second;
    for (const PopupSpec& spec : assets.popups)
        if (spec.role == "message") {
            // The template is copied into both fields before it is moved into the world's
            // registry; after the move it must not be read. If several popups had the role
            // "message", each would be registered and the last would stay in the fields.
            engine::Template t = MakePopupTemplate(spec);
            datas->popupPrefab = t;
            notices->popupMsgPrefab = t;
            world.RegisterTemplate(std::move(t));
        }
    auto* menu = holder->AddComponent<MenuManager>();
    for (const PopupSpec& spec : assets.popups)
        if (spec.role == "daily") {
            // The same order as above: the menu takes its copy first, then the registry takes the
            // template itself.
            engine::Template t = MakePopupTemplate(spec);
            menu->dailyLoginPrefab = t;
            world.RegisterTemplate(std::move(t));
        }
    menu->rewardedAdsMaster = AddAdvertising(world, built, datas);
    // Title pictures are kept in file order, so rearranging them in menu.json changes their order
    // in this list.
    menu->displayImages = Numbered(assets.menu, built, "TitlePicture");
    // The id prefix alone decides what goes in this list: a new top-level control whose id starts
    // with DesktopOnly joins it without a change here.
    menu->hideOnMobile = Numbered(assets.menu, built, "DesktopOnly");
    menu->allianceDropdown = BuiltComponent<engine::Dropdown>(built, "SideDropdown");
    menu->playerNameInput = BuiltComponent<engine::InputField>(built, "NameInput");
    // The menu works on the bar's rectangle, not on its image.
    if (auto it = built.find("LevelBar"); it != built.end()) menu->levelBarr = &engine::RectOf(*it->second);
    menu->levelText = BuiltComponent<engine::Text>(built, "LevelText");
    menu->soldierModel = BuildPreview(world, BuiltComponent<engine::RawImage>(built, "SoldierPicture"), assets.weapons);
    if (auto* side = BuiltComponent<engine::Text>(built, "SideText")) {
        // Country 1 is shown as America and any other number as Russia; the second argument is
        // ignored. The label is held by a Ref and tested, since this callback is kept by the menu
        // and may run after the text is gone.
        menu->onSkinChanged = [side = engine::Ref<engine::Text>(side)](int country, int) {
            if (side) side->text = CustomFunctions::TranslateText(country == 1 ? "America" : "Russia");
        };
    }

    // The listeners below capture this plain pointer by value. They rely on the menu component
    // living as long as the buttons that call it.
    MenuManager* m = menu;
    if (menu->allianceDropdown) menu->allianceDropdown->onValueChanged.AddListener([m](int) { m->SkinsUpdate(); });
    Click(built, "OfflineButton", [m] { m->ToScene(offlineLobbySceneIndex); });
    Click(built, "OnlineButton", [m] { m->ToScene(serverBrowserSceneIndex); });
    Click(built, "LoadoutButton", [m] { m->ToScene(loadoutSceneIndex); });
    Click(built, "SettingsButton", [m] { m->ToScene(settingsSceneIndex); });
    // No role table lists this button, so a layout without it loads normally and this line then
    // does nothing.
    Click(built, "ClassicButton", [m] { m->ToScene(classicSceneIndex); });
    Click(built, "ShopButton", [m] { m->ToScene(shopSceneIndex); });
    // The current language is asked for at each press, not when the screen is built, so the button
    // switches to the other one.
    Click(built, "LanguageButton", [m] { m->SetLanguage(CustomFunctions::IsChinese() ? "English" : "Chinese"); });
    Click(built, "DesktopOnlyFullScreenButton", [m] { m->ToggleFullscreen(); });
    RecentMessages* n = notices;
    Click(built, "NoticeButton", [n] { n->ShowMessage(); });
    if (auto it = built.find("ShareButton"); it != built.end()) {
        // The component sits on the button's own object and gets its picture before the click is
        // connected.
        auto* share = it->second->AddComponent<ShareButton>();
        share->shareTexture = SharePicture();
        Click(built, "ShareButton", [share] { share->ClickShareButton(); });
    }
    // Screens not built into this game yet keep their buttons but cannot be pressed.
    for (const auto& [id, index] :
         {std::pair{"OnlineButton", serverBrowserSceneIndex}, std::pair{"SettingsButton", settingsSceneIndex},
          std::pair{"ShopButton", shopSceneIndex}})
        if (auto* button = BuiltComponent<engine::Button>(built, id)) button->interactable = world.HasScene(index);
}

// Builds the offline lobby: the form for a match against bots, with a filmed picture for each map
// that has a place in the layout.
void BuildOfflineLobbyScene(engine::World& world, const MenuAssets& assets) {
    engine::World::BuildScope scope(world);
    const auto built = BuildScreen(world, "LobbyCamera", assets.lobby);
    auto* lobby = world.CreateObject("Lobby")->AddComponent<SPLobbyManager>();
    lobby->botInput = BuiltComponent<engine::InputField>(built, "BotInput");
    lobby->botDifficultDropdown = BuiltComponent<engine::Dropdown>(built, "DifficultyDropdown");
    lobby->mapDropdown = BuiltComponent<engine::Dropdown>(built, "MapDropdown");
    lobby->gameModedropdown = BuiltComponent<engine::Dropdown>(built, "ModeDropdown");
    // Pictures and maps are paired by position, the first picture with the first map. The loop
    // ends with the shorter list, so surplus pictures keep the look given by the file and surplus
    // maps get no picture.
    lobby->mapImages = Numbered(assets.lobby, built, "MapPicture");
    // Each map's picture is the map itself, filmed from its own blocks.
    for (std::size_t i = 0; i < lobby->mapImages.size() && i < assets.maps.size(); ++i)
        if (auto* image = lobby->mapImages[i] ? lobby->mapImages[i]->GetComponent<engine::Image>() : nullptr) {
            // The image is passed in as the display and must also receive the returned sprite: the
            // picture's camera runs only while this image is active and shows that very texture.
            // The index serves as the slot, which sets the stages 10000 apart along x, so the
            // third map is built at x = 20000.
            image->sprite = MapPicture(world, assets.maps[i], image, static_cast<int>(i));
            image->color = engine::Color::white();
        }
    // The field's own text until a count is stored.
    for (const HudElement& e : assets.lobby)
        if (e.id == "BotInput" && lobby->botInput) lobby->botInput->SetTextWithoutNotify(e.text);
    SPLobbyManager* l = lobby;
    if (lobby->mapDropdown) lobby->mapDropdown->onValueChanged.AddListener([l](int) { l->UpdatedPhoto(); });
    // Starting goes through the lobby's own ToScene, while Back below loads the main menu straight
    // from the world and bypasses it.
    Click(built, "StartButton", [l] { l->ToScene(matchSceneIndex); });
    Click(built, "BackButton", [l] { l->gameObject().world().LoadScene(mainMenuSceneIndex); });
    GoBackOnEscape(BuiltComponent<engine::Button>(built, "BackButton"));
}

// Builds the settings screen. The controls are handed to SettingsManager, and both leaving the
// screen and changing the language go through its ToScene.
void BuildSettingsScene(engine::World& world, const MenuAssets& assets) {
    engine::World::BuildScope scope(world);
    const auto built = BuildScreen(world, "SettingsCamera", assets.settings);
    auto* settings = world.CreateObject("Settings")->AddComponent<SettingsManager>();
    settings->sensitivitySlider = BuiltComponent<engine::Slider>(built, "SensitivitySlider");
    settings->volumeSlider = BuiltComponent<engine::Slider>(built, "VolumeSlider");
    settings->aimToggle = BuiltComponent<engine::Toggle>(built, "AimToggle");
    settings->leanToggle = BuiltComponent<engine::Toggle>(built, "LeanToggle");
    // The field's name differs from the control's: botToggle holds the toggle for the third-person
    // view.
    settings->botToggle = BuiltComponent<engine::Toggle>(built, "ThirdPersonToggle");
    settings->graphicsToggle = BuiltComponent<engine::Toggle>(built, "DesktopOnlyGraphicsToggle");
    settings->hideOnMobile = Numbered(assets.settings, built, "DesktopOnly");
    // A dark mark in a white box reads as an empty frame: a checked box shows the menu's green.
    for (engine::Toggle* toggle : {settings->aimToggle.get(), settings->leanToggle.get(), settings->botToggle.get(),
                                   settings->graphicsToggle.get()})
        if (toggle && toggle->graphic) toggle->graphic->color = {0.25f, 0.65f, 0.32f, 1};
    // The volume is heard while the slider moves; it is kept only when the screen is left.
    if (settings->volumeSlider)
        settings->volumeSlider->onValueChanged.AddListener([](float v) { engine::AudioListener::volume = v; });
    SettingsManager* s = settings;
    Click(built, "BackButton", [s] { s->ToScene(mainMenuSceneIndex); });
    GoBackOnEscape(BuiltComponent<engine::Button>(built, "BackButton"));
    // The screen is rebuilt in the new language; what it shows is kept on the way.
    auto language = [s](const char* name) {
        return [s, name] {
            // The language must be set before the scene is loaded again, or the screen would be
            // built with the old texts.
            s->SetLanguage(name);
            s->ToScene(settingsSceneIndex);
        };
    };
    Click(built, "EnglishButton", language("English"));
    Click(built, "ChineseButton", language("Chinese"));
    Click(built, "TouchLayoutButton", [s] { s->ToScene(customizeControlsSceneIndex); });
    if (auto* button = BuiltComponent<engine::Button>(built, "TouchLayoutButton"))
        button->interactable = world.HasScene(customizeControlsSceneIndex);
}

// Builds the server browser around a scroll view made in code, since the layout file supplies just
// the frame for it.
void BuildServerBrowserScene(engine::World& world, const MenuAssets& assets) {
    engine::World::BuildScope scope(world);
    const auto built = BuildScreen(world, "ServersCamera", assets.servers);
    // If the layout has no such frame, the list is null, and the colouring below is skipped.
    auto it = built.find("ServerList");
    engine::ScrollRect* list = it == built.end() ? nullptr
                                                 : engine::ui::MakeScrollView(it->second->transform(), "ScrollView",
                                                                              engine::ui::Layout::Fill(), 30);
    // The rows sit on the screen's own dark tone, not on the scroll view's light one.
    if (list)
        if (auto* area = list->gameObject().GetComponent<engine::Image>()) area->color = {0.12f, 0.13f, 0.16f, 1};
    engine::GameObject* holder = world.CreateObject("ServerBrowser");
    holder->SetActive(false);  // its first task starts once the references are in place
    auto* select = holder->AddComponent<ServersSelect>();
    select->scrollView = list;
    select->regionLockDropdown = BuiltComponent<engine::Dropdown>(built, "RegionDropdown");
    select->listNotice = BuiltComponent<engine::Text>(built, "ListNotice");
    for (const PopupSpec& spec : assets.popups)
        if (spec.role == "serversTutorial") {
            // Here the registry is given a copy and the field keeps its own template, because the
            // field is where it was made.
            select->tutorialPrefab = MakePopupTemplate(spec);
            world.RegisterTemplate(select->tutorialPrefab);
        }
    ServersSelect* s = select;
    Click(built, "RefreshButton", [s] { s->RefreshServers(); });
    Click(built, "BackButton", [s] { s->ChangeScenes(mainMenuSceneIndex); });
    GoBackOnEscape(BuiltComponent<engine::Button>(built, "BackButton"));
    if (select->regionLockDropdown)
        select->regionLockDropdown->onValueChanged.AddListener([s](int) { s->RefreshServers(); });
    // This must stay after the references and listeners above: whatever is connected later would
    // be missing when the component starts its work.
    holder->SetActive(true);
}

}  // namespace kestrune
