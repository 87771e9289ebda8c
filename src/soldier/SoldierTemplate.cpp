#include "src/soldier/SoldierTemplate.h"

#include "src/frontend/MeshOrganizer.h"
#include "src/match/NetworkManager.h"
#include "src/soldier/SoldierAnimation.h"
#include "src/soldier/SoldierAnimator.h"
#include "src/soldier/SoldierEngine.h"
#include "src/weapons/Hitbox.h"

#include <nlohmann/json.hpp>

namespace kestrune {

using engine::GameObject;
using engine::Vector3;

namespace {

// Trigger volumes that must not stop shots live on this layer, which default ray casts skip.
constexpr int kIgnoreRaycastLayer = 2;

GameObject* Node(engine::World& world, const char* name, GameObject* parent, Vector3 localPosition) {
    GameObject* o = world.CreateObject(name, parent ? &parent->transform() : nullptr);
    o->transform().SetLocalPosition(localPosition);
    return o;
}

void AddHitZone(GameObject* bone, SoldierAnimator* soldier, Vector3 size, Vector3 center, bool isHead, bool isBody) {
    auto* box = bone->AddComponent<engine::BoxCollider>();
    box->size = size;
    box->center = center;
    // Hit zones only answer shots; the capsule is what stands on the ground.
    box->isTrigger = true;
    auto* hit = bone->AddComponent<Hitbox>();
    hit->isHead = isHead;
    hit->isBody = isBody;
    hit->parent = soldier;
}

struct Arm {
    GameObject* upper;
    GameObject* hand;
};

// upper → lower → hand: the pose code walks child 0 twice from the upper arm.
Arm BuildArm(engine::World& world, const char* upper, const char* lower, const char* hand, GameObject* parent, float side,
             SoldierAnimator* soldier) {
    GameObject* u = Node(world, upper, parent, {0.2f * side, 0.22f, 0});
    GameObject* l = Node(world, lower, u, {0, -0.28f, 0});
    GameObject* h = Node(world, hand, l, {0, -0.26f, 0});
    AddHitZone(u, soldier, {0.11f, 0.3f, 0.11f}, {0, -0.14f, 0}, false, false);
    AddHitZone(l, soldier, {0.1f, 0.28f, 0.1f}, {0, -0.13f, 0}, false, false);
    return {u, h};
}

// upper leg → lower leg → foot.
GameObject* BuildLeg(engine::World& world, const char* upper, const char* lower, const char* foot, GameObject* parent,
                     float side, SoldierAnimator* soldier, GameObject** footOut) {
    GameObject* u = Node(world, upper, parent, {0.11f * side, -0.02f, 0});
    GameObject* l = Node(world, lower, u, {0, -0.45f, 0});
    *footOut = Node(world, foot, l, {0, -0.42f, 0.04f});
    AddHitZone(u, soldier, {0.15f, 0.45f, 0.15f}, {0, -0.22f, 0}, false, false);
    AddHitZone(l, soldier, {0.12f, 0.42f, 0.12f}, {0, -0.2f, 0}, false, false);
    return u;
}

MeshOrganizer* BuildSkin(engine::World& world, const char* skinName, GameObject* root, SoldierAnimator* soldier,
                         const SoldierAssets& assets) {
    GameObject* skin = Node(world, skinName, root, {});
    auto* organizer = skin->AddComponent<MeshOrganizer>();
    // The armature is the parent of the root bone: crouching sinks it.
    GameObject* armature = Node(world, "Armature", skin, {});
    GameObject* rootSpine = Node(world, "rootSpine", armature, {0, 0.95f, 0});

    GameObject* leftFoot = nullptr;
    GameObject* rightFoot = nullptr;
    GameObject* leftLeg = BuildLeg(world, "leftUpLeg", "leftLowerLeg", "leftFoot", rootSpine, -1, soldier, &leftFoot);
    GameObject* rightLeg = BuildLeg(world, "rightUpLeg", "rightLowerLeg", "rightFoot", rootSpine, 1, soldier, &rightFoot);
    GameObject* spine = Node(world, "spine", rootSpine, {0, 0.1f, 0});
    GameObject* lean = Node(world, "spine1", spine, {0, 0.2f, 0});
    AddHitZone(lean, soldier, {0.42f, 0.55f, 0.26f}, {0, 0.1f, 0}, false, true);

    GameObject* neck = Node(world, "neck", lean, {0, 0.38f, 0});
    GameObject* head = Node(world, "head", neck, {0, 0.1f, 0});
    AddHitZone(head, soldier, {0.22f, 0.25f, 0.24f}, {0, 0.08f, 0}, true, false);
    GameObject* camAnchor = Node(world, "mainCamAnchor", head, {0, 0.1f, 0.12f});
    GameObject* cam = Node(world, "mainCam", camAnchor, {});
    cam->tag = "MainCamera";
    auto* camera = cam->AddComponent<engine::Camera>();
    camera->nearClipPlane = 0.05f;
    // Only the local player's camera is looked through; it is switched on when its match starts.
    camera->SetEnabled(false);

    Arm left = BuildArm(world, "leftArm", "leftForeArm", "leftHand", lean, -1, soldier);
    Arm right = BuildArm(world, "rightArm", "rightForeArm", "rightHand", lean, 1, soldier);
    GameObject* gunAnchor = Node(world, "gunAnchor", right.hand, {0, -0.05f, 0.05f});
    gunAnchor->tag = "Gun";

    auto* animator = skin->AddComponent<engine::Animator>();
    animator->SetController(assets.controller);

    organizer->rootSpine = rootSpine;
    organizer->head = head;
    organizer->mainCam = cam;
    organizer->mainCamAnchor = camAnchor;
    organizer->gunAnchor = gunAnchor;
    organizer->rightArm = right.upper;
    organizer->leftArm = left.upper;
    organizer->rightLeg = rightLeg;
    organizer->leftLeg = leftLeg;
    organizer->rightFoot = rightFoot;
    organizer->leftFoot = leftFoot;
    organizer->animator = animator;
    return organizer;
}

GameObject* BotBox(engine::World& world, const char* name, GameObject* root, Vector3 center, Vector3 size) {
    GameObject* o = Node(world, name, root, {});
    o->SetLayer(kIgnoreRaycastLayer);
    auto* box = o->AddComponent<engine::BoxCollider>();
    box->center = center;
    box->size = size;
    box->isTrigger = true;
    return o;
}

WeaponSpec ReadWeapon(AssetReader& r, const nlohmann::json& w, const std::string& place) {
    WeaponSpec s;
    s.id = r.Integer(w, place, "id");
    s.name = r.String(w, place, "name");
    s.isAuto = r.Bool(w, place, "isAuto", false, false);
    s.isMelee = r.Bool(w, place, "isMelee", false, false);
    s.isGrenade = r.Bool(w, place, "isGrenade", false, false);
    s.scoped = r.Bool(w, place, "scoped", false, false);
    s.magSize = r.Integer(w, place, "magSize");
    s.totalBullets = r.Integer(w, place, "totalBullets");
    if (r.ok() && (s.id < 0 || s.id > 255)) r.Fail(place + "/id", "weapon ids run from 0 to 255");
    if (r.ok() && (s.magSize < 0 || s.totalBullets < 0)) r.Fail(place, "counts must not be negative");
    return s;
}

}  // namespace

AssetResult<SoldierAssets> LoadSoldierAssets(const std::string& assetRoot) {
    const std::string path = assetRoot + "/soldier.json";
    auto file = LoadJsonAsset(path);
    if (!file) return {std::nullopt, file.error};
    const nlohmann::json& root = *file.value;
    AssetReader r(path);
    SoldierAssets a;
    a.maxHealth = r.Number(root, "", "maxHealth");
    a.maxGunRotation = r.Number(root, "", "maxGunRotation");
    a.minGunRotation = r.Number(root, "", "minGunRotation");
    a.meleePrefab = r.Integer(root, "", "meleePrefab");
    a.grenadePrefab = r.Integer(root, "", "grenadePrefab");
    a.gunPrefab = r.Integer(root, "", "gunPrefab");
    a.gun2Prefab = r.Integer(root, "", "gun2Prefab");
    if (r.ok() && !(a.maxHealth > 0)) r.Fail("/maxHealth", "must be above 0");
    if (r.ok() && !(a.minGunRotation < a.maxGunRotation)) r.Fail("/minGunRotation", "must be below maxGunRotation");
    if (const nlohmann::json* body = r.Member(root, "", "body")) {
        a.mass = r.Number(*body, "/body", "mass");
        a.drag = r.Number(*body, "/body", "drag");
        a.capsuleRadius = r.Number(*body, "/body", "capsuleRadius");
        a.capsuleHeight = r.Number(*body, "/body", "capsuleHeight");
        a.capsuleCenter = r.Vector(*body, "/body", "capsuleCenter");
        if (r.ok() && !(a.mass > 0)) r.Fail("/body/mass", "must be above 0");
        if (r.ok() && a.drag < 0) r.Fail("/body/drag", "must not be negative");
    }
    if (const nlohmann::json* list = r.Array(root, "", "weapons"))
        for (std::size_t i = 0; i < list->size() && r.ok(); ++i)
            a.weapons.push_back(ReadWeapon(r, (*list)[i], "/weapons/" + std::to_string(i)));
    const std::string animation = r.String(root, "", "animation");
    if (!r.ok()) return {std::nullopt, r.message()};

    // Every id the soldier can be asked to hold must resolve to a template.
    std::vector<bool> present;
    for (const WeaponSpec& s : a.weapons) {
        if (present.size() <= static_cast<std::size_t>(s.id)) present.resize(static_cast<std::size_t>(s.id) + 1);
        present[static_cast<std::size_t>(s.id)] = true;
    }
    auto has = [&](int id) { return id >= 0 && id < static_cast<int>(present.size()) && present[static_cast<std::size_t>(id)]; };
    for (const char* key : {"meleePrefab", "grenadePrefab", "gunPrefab", "gun2Prefab"}) {
        const int id = root[key].get<int>();
        if (!has(id)) return {std::nullopt, path + ": /" + key + ": no weapon with id " + std::to_string(id)};
    }
    for (int id : {0, 8, 12, 7, 10, 1, 3, 11, 13, 15})
        if (!has(id)) return {std::nullopt, path + ": /weapons: bots draw weapon " + std::to_string(id) + ", which is missing"};

    // The animation file is named relative to the asset root; it may not climb out of it.
    if (animation.empty() || animation.find("..") != std::string::npos || animation.front() == '/')
        return {std::nullopt, path + ": /animation: expected a file name inside the asset folder"};
    auto controller = LoadSoldierController(assetRoot + "/" + animation);
    if (!controller) return {std::nullopt, controller.error};
    a.controller = *controller.value;
    return {std::move(a), {}};
}

GameObject* BuildSoldier(engine::World& world, const SoldierAssets& assets, bool isPlayer) {
    engine::World::BuildScope scope(world);
    GameObject* root = world.CreateObject("Soldier");
    root->tag = "Player";
    auto* body = root->AddComponent<engine::Rigidbody>();
    body->SetMass(assets.mass);
    body->SetDrag(assets.drag);
    auto* capsule = root->AddComponent<engine::CapsuleCollider>();
    capsule->radius = assets.capsuleRadius;
    capsule->height = assets.capsuleHeight;
    capsule->center = assets.capsuleCenter;
    root->AddComponent<engine::AudioSource>();
    auto* weaponList = root->AddComponent<SoldierWeaponsManager>();
    weaponList->weapons = MakeWeaponTemplates(assets.weapons);
    auto* soldier = root->AddComponent<SoldierAnimator>();

    MeshOrganizer* russian = BuildSkin(world, "Russian", root, soldier, assets);
    MeshOrganizer* american = BuildSkin(world, "American", root, soldier, assets);

    // The name tag: child 0 the plate, child 1 the name.
    GameObject* tag = Node(world, "NameTag", root, {0, 2.15f, 0});
    Node(world, "Plate", tag, {})->AddComponent<engine::SpriteRenderer>()->billboard = true;
    Node(world, "Name", tag, {})->AddComponent<engine::Text>();

    GameObject* icon = Node(world, "MapIcon", root, {0, 53.1f, 0});
    auto* iconSprite = icon->AddComponent<engine::SpriteRenderer>();
    iconSprite->size = {2.2f, 2.2f};

    GameObject* nearBox = BotBox(world, "BotCol", root, {0, 0.9f, 0.9f}, {0.6f, 1.2f, 1.0f});
    GameObject* farBox = BotBox(world, "FarBotCols", root, {0, 0.9f, 3.5f}, {0.8f, 1.2f, 4.0f});

    soldier->isPlayer = isPlayer;
    soldier->weaponsManager = weaponList;
    soldier->russianRootbone = russian;
    soldier->americanRootbone = american;
    soldier->avatar = tag;
    soldier->mapIcon = iconSprite;
    soldier->botCol = nearBox;
    soldier->farBotCols = farBox;
    soldier->maxHealth = assets.maxHealth;
    soldier->maxGunRotation = assets.maxGunRotation;
    soldier->minGunRotation = assets.minGunRotation;
    soldier->meleePrefab = assets.meleePrefab;
    soldier->grenadePrefab = assets.grenadePrefab;
    soldier->gunPrefab = assets.gunPrefab;
    soldier->gun2Prefab = assets.gun2Prefab;
    return root;
}

engine::Template MakeSoldierTemplate(std::shared_ptr<const SoldierAssets> assets) {
    return {kSoldierTemplateName, [assets](engine::World& world) { return BuildSoldier(world, *assets, false); }};
}

std::string RegisterSoldierTemplates(engine::World& world) {
    auto assets = LoadSoldierAssets();
    if (!assets) return assets.error;
    world.RegisterTemplate(MakeSoldierTemplate(std::make_shared<const SoldierAssets>(std::move(*assets.value))));
    return {};
}

GameObject* BuildLocalSoldier(engine::World& world, NetworkManager* master) {
    auto assets = LoadSoldierAssets();
    if (!assets) {
        engine::Log::Write(assets.error);
        return nullptr;
    }
    GameObject* root = BuildSoldier(world, *assets.value, true);
    if (auto* soldier = root->GetComponent<SoldierAnimator>()) soldier->masterController = master;
    return root;
}

}  // namespace kestrune
