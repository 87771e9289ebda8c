/*
 * Loads, checks and builds the screen on which weapons, attachments and perks are chosen.
 * LoadLoadoutAssets gathers three data files and stops at the first error; the registered scene
 * passes it, the cache and BuildLoadoutScene to BuildFromCachedAssets. The build creates the
 * controls first, then hands them by id to a WeaponsManager, fills that manager's id and picture
 * lists, and connects the listeners last. The setting "weaponMode" decides what is shown: 0 is the
 * primary weapon, 1 the secondary, and any other value the perks.
 */
#include "src/scenes/LoadoutScene.h"

#include <algorithm>
#include <map>
#include <optional>

#include "engine/log/Log.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIBuilders.h"
#include "src/frontend/BackOnEscape.h"
#include "src/frontend/WeaponsManager.h"
#include "src/profile/MyPlayerPrefs.h"
#include "src/profile/PlayerDatas.h"
#include "src/scenes/LoadoutPictures.h"
#include "src/scenes/MatchScene.h"
#include "src/soldier/SoldierTemplate.h"

namespace kestrune {

namespace {

using Kind = HudElement::Kind;

// The static lives inside the function, so it is created empty on the first call and then kept
// until the program ends. Returning a reference lets the caller fill it in place.
std::optional<LoadoutAssets>& CachedAssets() {
    static std::optional<LoadoutAssets> assets;
    return assets;
}

// Every control the screen drives, with the kind it must be. Loading checks the file against it.
const std::pair<const char*, Kind> roles[] = {
    {"PrimaryDropdown", Kind::Dropdown},
    {"SecondaryDropdown", Kind::Dropdown},
    {"AttachmentDropdown", Kind::Dropdown},
    {"PerkDropdown", Kind::Dropdown},
    {"GunDisplay1", Kind::Image},
    {"GunDisplay2", Kind::Image},
    {"AttachmentDisplay", Kind::Image},
    {"PerkDisplay", Kind::Image},
    {"PerkText", Kind::Text},
    {"Stats", Kind::Object},
    {"DamageBar", Kind::Image},
    {"RateBar", Kind::Image},
    {"MagazineBar", Kind::Image},
    {"RecoilBar", Kind::Image},
    {"ReloadBar", Kind::Image},
    {"MoneyText", Kind::Text},
    {"PrimaryMode", Kind::Button},
    {"SecondaryMode", Kind::Button},
    {"PerkMode", Kind::Button},
    {"BackButton", Kind::Button},
    {"PlayButton", Kind::Button},
};
// The order is a contract with WeaponsManager::statistics: the bar at index i here becomes
// statistics[i]. Swapping two names would show one value on the other's bar.
const char* const barIds[] = {"DamageBar", "RateBar", "MagazineBar", "RecoilBar", "ReloadBar"};

// Returns the first mismatch in the order of `roles`, or an empty string when each role is present
// with its kind.
std::string CheckRoles(const std::vector<HudElement>& elements, const std::string& file) {
    for (const auto& [id, kind] : roles)
        if (std::string error = CheckHudRole(elements, id, kind, file, "the loadout screen"); !error.empty())
            return error;
    return {};
}

// The lock icon sits on the dropdown's first child, at its right end, hidden until a locked entry is chosen.
void AddLock(engine::Dropdown* dropdown) {
    // BuiltComponent gives null when the control is missing, and the caller passes that on
    // unchecked.
    if (!dropdown) return;
    engine::Image* lock = engine::ui::MakeImage(dropdown->transform(), "Lock",
                                                engine::ui::Layout::Anchored({1, 0.5f}, {-34, 0}, {30, 30}),
                                                engine::Color::white(), LockIcon());
    // The icon covers part of the dropdown, and as a raycast target it would take the clicks meant
    // for the control beneath it.
    lock->raycastTarget = false;
    lock->transform().SetAsFirstSibling();
    lock->SetEnabled(false);
}

}  // namespace

AssetResult<LoadoutAssets> LoadLoadoutAssets() {
    const std::string file = AssetPath("ui/loadout.json");
    auto elements = LoadHudAsset(file);
    if (!elements) return {std::nullopt, elements.error};
    // Checked right after parsing, so a missing or wrongly typed control is reported with the
    // file's name before any object is made.
    if (std::string error = CheckRoles(*elements.value, file); !error.empty()) return {std::nullopt, error};
    auto popups = LoadPopupAsset(AssetPath("ui/popups.json"));
    if (!popups) return {std::nullopt, popups.error};
    auto weapons = LoadWeaponSpecs(AssetPath("weapons.json"));
    if (!weapons) return {std::nullopt, weapons.error};
    LoadoutAssets assets;
    assets.elements = std::move(*elements.value);
    assets.popups = std::move(*popups.value);
    assets.weapons = std::move(*weapons.value);
    return {std::move(assets), {}};
}

void RegisterLoadoutScene(engine::World& world) {
    world.RegisterScene(loadoutSceneIndex, "Loadout", [](engine::World& w) {
        BuildFromCachedAssets(w, CachedAssets(), &LoadLoadoutAssets, &BuildLoadoutScene);
    });
}

void BuildLoadoutScene(engine::World& world, const LoadoutAssets& assets) {
    engine::World::BuildScope scope(world);
    // Read once and used for the whole build, so the pictures, the removed controls and the
    // highlighted button agree.
    const int mode = MyPlayerPrefs::GetInt("weaponMode");

    engine::GameObject* view = world.CreateObject("LoadoutCamera");
    view->tag = "MainCamera";
    auto* camera = view->AddComponent<engine::Camera>();
    camera->clearFlags = engine::CameraClearFlags::SolidColor;
    camera->backgroundColor = {0.09f, 0.1f, 0.12f, 1};
    camera->cullingMask = 0;  // the screen is all UI; the weapon pictures have cameras of their own

    engine::Canvas* canvas = engine::ui::MakeCanvas(world, "Canvas", 0, 1200);
    // Maps each id to its object. The lookups below go through it and tolerate a missing id,
    // giving null or skipping the step.
    const auto built = BuildHudElements(canvas->transform(), assets.elements);

    engine::GameObject* holder = world.CreateObject("Loadout");
    auto* weaponList = holder->AddComponent<SoldierWeaponsManager>();
    weaponList->specs = IndexWeaponSpecs(assets.weapons);
    auto* datas = holder->AddComponent<PlayerDatas>();
    datas->moneyText = BuiltComponent<engine::Text>(built, "MoneyText");
    for (const PopupSpec& spec : assets.popups)
        if (spec.role == "message") {
            engine::Template t = MakePopupTemplate(spec);
            // The prefab has to be assigned before the template is moved into the world, because
            // `t` must not be read after the move. If several popups have the role "message", each
            // is registered and the last one stays as the prefab.
            datas->popupPrefab = t;
            world.RegisterTemplate(std::move(t));
        }
    auto* manager = holder->AddComponent<WeaponsManager>();
    manager->weaponsManager = weaponList;
    manager->primaryWeaponDropdown = BuiltComponent<engine::Dropdown>(built, "PrimaryDropdown");
    manager->secondaryWeaponsDropdown = BuiltComponent<engine::Dropdown>(built, "SecondaryDropdown");
    manager->attachmentDropdown = BuiltComponent<engine::Dropdown>(built, "AttachmentDropdown");
    manager->perksDropdown = BuiltComponent<engine::Dropdown>(built, "PerkDropdown");
    manager->gunDisplayer1 = BuiltComponent<engine::Image>(built, "GunDisplay1");
    manager->gunDisplayer2 = BuiltComponent<engine::Image>(built, "GunDisplay2");
    manager->attachmentDisplay = BuiltComponent<engine::Image>(built, "AttachmentDisplay");
    manager->perkDisplayer = BuiltComponent<engine::Image>(built, "PerkDisplay");
    manager->perkText = BuiltComponent<engine::Text>(built, "PerkText");
    if (auto it = built.find("Stats"); it != built.end()) manager->statsParent = it->second;
    // The loop is bounded by the manager's array, so barIds needs at least as many names as that
    // array has places.
    for (std::size_t i = 0; i < manager->statistics.size(); ++i)
        if (auto it = built.find(barIds[i]); it != built.end()) manager->statistics[i] = &engine::RectOf(*it->second);
    for (engine::Dropdown* d : {manager->primaryWeaponDropdown.get(), manager->secondaryWeaponsDropdown.get(),
                                manager->attachmentDropdown.get(), manager->perksDropdown.get()})
        AddLock(d);

    // The id lists and pictures follow the options of the data file. Only the pictures of the mode
    // on screen are made: every mode is a fresh load of the scene.
    auto fill = [&](const char* id, std::vector<int>& ids, std::vector<engine::Sprite>& pictures,
                    engine::Ref<engine::Image> display, bool makePictures) {
        const HudElement* e = FindHudElement(assets.elements, id);
        // Without the element both lists stay empty.
        if (!e) return;
        int slot = 0;
        for (const HudElement::Option& option : e->options) {
            ids.push_back(option.id);
            const WeaponSpec* spec = weaponList->Spec(option.id);
            // One picture is pushed for each id, so the two lists keep the same length and an
            // index fits both. Options without a picture of their own get AttachmentIcon(0). The
            // slot number rises with each picture made: ids 4 and 7 give slots 4 and 107, which
            // keeps even a repeated id apart.
            pictures.push_back(makePictures && spec ? WeaponPicture(world, *spec, display, option.id + 100 * slot++)
                                                    : AttachmentIcon(0));
        }
    };
    // At most one of these two calls makes weapon pictures, so although both count slots from 0,
    // their numbers cannot collide.
    fill("PrimaryDropdown", manager->primaryWeaponIds, manager->primaryWeaponSprites, manager->gunDisplayer1,
         mode == 0);
    fill("SecondaryDropdown", manager->secondaryWeaponIds, manager->pistolSprites, manager->gunDisplayer2, mode == 1);
    // Pushed in id order from 0, so the index in each list equals the attachment or perk id.
    for (int a = 0; a <= 5; ++a) manager->attachmentSprites.push_back(AttachmentIcon(a));
    for (int p = 0; p <= 8; ++p) manager->perkSprites.push_back(PerkIcon(p));

    // Pictures that this mode does not fill would show as bare rectangles.
    auto drop = [&](const char* id) {
        if (auto it = built.find(id); it != built.end()) engine::Destroy(it->second);
    };
    // Comes after the fills, which still hand these displays to WeaponPicture. Mode 0 keeps
    // GunDisplay1 and mode 1 GunDisplay2; the perk mode keeps neither and loses the attachment
    // display as well.
    if (mode != 0) drop("GunDisplay1");
    if (mode != 1) drop("GunDisplay2");
    if (mode == 0 || mode == 1) {
        drop("PerkDisplay");
    } else {
        drop("AttachmentDisplay");
        drop("AttachmentLabel");
    }

    // A plain pointer that the listeners copy. They run after this function has returned, so they
    // must not refer to its locals.
    WeaponsManager* m = manager;
    auto listen = [&](engine::Dropdown* d, void (WeaponsManager::*handler)()) {
        // The index passed by the dropdown is ignored; the manager's handler takes no argument.
        // Connecting after the fills means the id and picture lists are complete before a change
        // can reach the handler.
        if (d) d->onValueChanged.AddListener([m, handler](int) { (m->*handler)(); });
    };
    listen(manager->primaryWeaponDropdown.get(), &WeaponsManager::OnWeaponChanged);
    listen(manager->secondaryWeaponsDropdown.get(), &WeaponsManager::OnWeaponChanged);
    listen(manager->attachmentDropdown.get(), &WeaponsManager::OnAttachmentChanged);
    listen(manager->perksDropdown.get(), &WeaponsManager::OnPerkChanged);
    // Skips a button that does not exist, and moves the action into the listener.
    auto click = [&](const char* id, std::function<void()> action) {
        if (auto* button = BuiltComponent<engine::Button>(built, id)) button->onClick.AddListener(std::move(action));
    };
    click("PrimaryMode", [m] { m->SetGunPS(0); });
    click("SecondaryMode", [m] { m->SetGunPS(1); });
    click("PerkMode", [m] { m->SetGunPS(2); });
    click("BackButton", [m] { m->ToScene(0); });
    GoBackOnEscape(BuiltComponent<engine::Button>(built, "BackButton"));
    click("PlayButton", [m] { m->ToScene(matchSceneIndex); });
    // The open mode's button stands out.
    const char* current = mode == 0 ? "PrimaryMode" : mode == 1 ? "SecondaryMode" : "PerkMode";
    // Replaces the face colour that the data file gave this one button; the other two mode buttons
    // keep theirs.
    if (auto* button = BuiltComponent<engine::Button>(built, current))
        if (auto* face = button->gameObject().GetComponent<engine::Image>()) face->color = {1, 0.8f, 0.35f, 1};
}

}  // namespace kestrune
