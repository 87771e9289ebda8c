/*
 * Reads the classic scene's JSON into one ClassicAssets value and builds the playable world from
 * it. The Read helpers and ParseClassicAssets share one AssetReader, which remembers a failure
 * until it is checked at the end; LoadClassicAssets then adds the HUD, the popups and the shot
 * sounds. BuildClassicScene works in a fixed order: the HUD comes before the soldier, who looks up
 * its elements by id, and the soldier before the game master, which points at him. Positions in
 * the file are relative to the map's origin, so the builders add that origin first.
 */
#include "src/scenes/ClassicScene.h"

#include <nlohmann/json.hpp>

#include <optional>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/GeneratedSounds.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/ModelKit.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIBuilders.h"
#include "src/classic/CarController.h"
#include "src/classic/ClassicGame.h"
#include "src/classic/ParachuteDropZone.h"
#include "src/classic/SoldierController.h"
#include "src/classic/SoldierEnemy.h"
#include "src/classic/TurretController.h"
#include "src/classic/WeaponController.h"
#include "src/frontend/SceneIndexes.h"
#include "src/models/SoldierModel.h"
#include "src/models/WeaponModels.h"
#include "src/profile/CustomFunctions.h"

namespace kestrune {

namespace {

using engine::Color;
using engine::GameObject;
using engine::PrimitiveType;
using engine::Vector3;
namespace kit = engine::kit;

// A weapon list above this size is an error, while enemy and mount lists are read up to this many
// entries and no further.
constexpr std::size_t maxEntries = 64;

// The slot that scene registration hands to BuildFromCachedAssets. As a function-local static it
// is constructed empty on first use and outlives any one build of the scene.
std::optional<ClassicAssets>& CachedAssets() {
    static std::optional<ClassicAssets> assets;
    return assets;
}

// The fallback is turned into its name first, so a missing member and a written one go through the
// same lookup. KeyCode::None doubles as "unknown", so a file cannot bind an action to no key.
engine::KeyCode KeyOf(AssetReader& r, const nlohmann::json& o, const std::string& place, const char* member,
                      engine::KeyCode fallback) {
    const std::string name = r.String(o, place, member, std::string(engine::KeyCodeName(fallback)), false);
    const engine::KeyCode k = engine::KeyCodeFromName(name);
    if (r.ok() && k == engine::KeyCode::None) r.Fail(place + "/" + member, "unknown key name \"" + name + "\"");
    return k;
}

// Returns whatever was read when a failure stops the loop, possibly with a half-read last entry.
// The caller must check the reader before using the list; ParseClassicAssets does so once, at its
// end.
std::vector<ClassicWeaponSpec> ReadWeapons(AssetReader& r, const nlohmann::json& root, const char* member) {
    std::vector<ClassicWeaponSpec> out;
    const nlohmann::json* list = r.Array(root, "", member);
    if (!list) return out;
    // The failure also makes the loop condition false, so an overlong list is rejected before its
    // first entry is read.
    if (list->size() > maxEntries) r.Fail(std::string("/") + member, "too many entries");
    for (std::size_t i = 0; r.ok() && i < list->size(); ++i) {
        const std::string place = std::string("/") + member + "/" + std::to_string(i);
        const nlohmann::json& o = (*list)[i];
        ClassicWeaponSpec s;
        s.weaponId = r.String(o, place, "weaponId");
        s.key = KeyOf(r, o, place, "key", engine::KeyCode::Alpha1);
        // Filled through a mutable pointer here, then stored in the spec as a pointer to const, so
        // later holders of the spec cannot change these numbers.
        auto data = std::make_shared<Weapon>();
        data->magazine = r.Integer(o, place, "magazine");
        data->weaponDamage = r.Number(o, place, "damage");
        data->fireRate = r.Number(o, place, "fireRate");
        // The ranges are checked only while the reader is fine, so a value from a failed read is
        // not judged. A magazine of 0 is refused, but a damage or fireRate of exactly 0 passes.
        if (r.ok() && data->magazine < 1) r.Fail(place + "/magazine", "must be 1 or more");
        if (r.ok() && (data->fireRate < 0 || data->weaponDamage < 0))
            r.Fail(place, "damage and fireRate must not be negative");
        s.weapon = data;
        // From here on the numbers may be left out. A projectileSpeed left at 0 means that
        // BuildSoldier gives the weapon no shell to launch.
        s.reloadSpeed = r.Number(o, place, "reloadSpeed", 2, false);
        s.switchTime = r.Number(o, place, "switchTime", 0.8f, false);
        s.areaDamage = r.Bool(o, place, "areaDamage", false, false);
        s.areaRadius = r.Number(o, place, "areaRadius", 0, false);
        s.projectileSpeed = r.Number(o, place, "projectileSpeed", 0, false);
        // The model object is asked for without the optional flag that sound and icon carry, yet
        // its members may all be missing: an empty object gives a "rifle" with the sizes and
        // colour ModelKit's spec starts with.
        if (const nlohmann::json* m = r.Member(o, place, "model")) {
            s.model.kind = r.String(*m, place + "/model", "kind", "rifle", false);
            s.model.length = r.Number(*m, place + "/model", "length", s.model.length, false);
            s.model.barrel = r.Number(*m, place + "/model", "barrel", s.model.barrel, false);
            s.model.magazine = r.Number(*m, place + "/model", "magazine", s.model.magazine, false);
            s.model.curvedMagazine = r.Bool(*m, place + "/model", "curved", false, false);
            s.model.woodFurniture = r.Bool(*m, place + "/model", "wood", false, false);
            s.model.body = r.Colour(*m, place + "/model", "color", s.model.body);
        }
        // These are just the recipe for the shot. LoadClassicAssets turns them into the clip once
        // the whole file has parsed.
        if (const nlohmann::json* snd = r.Member(o, place, "sound", false)) {
            const std::string at = place + "/sound";
            s.sound.seconds = r.Number(*snd, at, "seconds", s.sound.seconds, false);
            s.sound.seed = r.Integer(*snd, at, "seed", s.sound.seed, false);
            s.sound.cutoff = r.Number(*snd, at, "cutoff", s.sound.cutoff, false);
            s.sound.decay = r.Number(*snd, at, "decay", s.sound.decay, false);
            s.sound.thump = r.Number(*snd, at, "thump", s.sound.thump, false);
            s.sound.thumpLevel = r.Number(*snd, at, "thumpLevel", s.sound.thumpLevel, false);
        }
        // The names fall back in a chain: for weaponId "ak", an empty icon object gives "ak" for
        // both, and a label "AK" alone gives "AK" for both. Without an icon object both stay
        // empty.
        if (const nlohmann::json* icon = r.Member(o, place, "icon", false)) {
            s.label = r.String(*icon, place + "/icon", "label", s.weaponId, false);
            s.chinese = r.String(*icon, place + "/icon", "chinese", s.label, false);
        }
        out.push_back(std::move(s));
    }
    return out;
}

// `mounts` is the object already found under "/mounts"; the path is repeated here so errors name
// the full place. A missing list gives an empty result.
std::vector<ClassicMountPlace> ReadMountPlaces(AssetReader& r, const nlohmann::json& mounts, const char* member) {
    std::vector<ClassicMountPlace> out;
    const nlohmann::json* list = r.Array(mounts, "/mounts", member, false);
    if (!list) return out;
    for (std::size_t i = 0; r.ok() && i < list->size() && i < maxEntries; ++i) {
        const std::string place = std::string("/mounts/") + member + "/" + std::to_string(i);
        ClassicMountPlace m;
        m.place.position = r.Vector((*list)[i], place, "at");
        m.place.yaw = r.Number((*list)[i], place, "yaw", 0, false);
        m.autoFire = r.Bool((*list)[i], place, "autoFire", false, false);
        out.push_back(m);
    }
    return out;
}

// --- building ----------------------------------------------------------------------------------

// A muzzle flash under `muzzle`, lit for a moment by its animator's "Fire".
GameObject* BuildFlash(engine::World& world, GameObject* muzzle, float size) {
    // Every offset and scale below is a multiple of `size`. At 0.2 the core is 0.1 wide and 0.22
    // long, centred 0.08 in front of the muzzle. Without a muzzle the flash is made with no
    // parent.
    GameObject* flash = kit::Node(world, muzzle ? &muzzle->transform() : nullptr, "Flash");
    kit::Part(world, &flash->transform(), "FlashCore", PrimitiveType::Sphere, {0, 0, size * 0.4f},
              {size * 0.5f, size * 0.5f, size * 1.1f}, {1, 0.85f, 0.35f, 1});
    // A thin bar rolled 45 degrees about z, wider than the core, so it sticks out on both sides of
    // it.
    kit::Part(world, &flash->transform(), "FlashStar", PrimitiveType::Box, {0, 0, size * 0.3f},
              {size * 1.2f, size * 0.12f, size * 0.12f}, {1, 0.7f, 0.25f, 1}, {0, 0, 45});
    flash->AddComponent<engine::Animator>()->SetController(MuzzleFlashController());
    flash->AddComponent<MuzzleFlash>();
    return flash;
}

// Gives a recipe rather than an object: the lambda builds a new shell in the world it is called
// with.
engine::Template ShellTemplate() {
    return {"ClassicShell", [](engine::World& w) {
                GameObject* shell = w.CreateObject("ClassicShell");
                // The body is longest on y, 0.14 against 0.08, so the 90 degree turn about x lays
                // it along z.
                kit::Part(w, &shell->transform(), "ShellBody", PrimitiveType::Capsule, {}, {0.08f, 0.14f, 0.08f},
                          {0.3f, 0.32f, 0.26f, 1}, {90, 0, 0});
                shell->AddComponent<engine::SphereCollider>()->SetRadius(0.06f);
                auto* body = shell->AddComponent<engine::Rigidbody>();
                // Without gravity the shell is not pulled down along its way.
                body->useGravity = false;
                shell->AddComponent<ClassicShell>();
                // Limits the life of a shell that hits nothing; otherwise missed shots would pile
                // up in the world.
                w.Destroy(shell, 5);
                return shell;
            }};
}

// `big` is captured by value because the lambda runs after this function has returned. The blast
// starts 0.9 across and gets a lifetime of 0.5, the plain impact 0.12 and 0.25.
engine::Template ImpactTemplate(bool big) {
    return {big ? "ClassicBlast" : "ClassicImpact", [big](engine::World& w) {
                GameObject* puff = w.CreateObject(big ? "ClassicBlast" : "ClassicImpact");
                const float s = big ? 0.9f : 0.12f;
                kit::Part(w, &puff->transform(), "Puff", PrimitiveType::Sphere, {}, {s, s, s},
                          big ? Color{1, 0.55f, 0.2f, 1} : Color{0.75f, 0.7f, 0.6f, 1});
                auto* fade = puff->AddComponent<ImpactFade>();
                fade->lifetime = big ? 0.5f : 0.25f;
                fade->growth = big ? 3.0f : 1.5f;
                if (big) {
                    // The sound belongs to the spawned object and starts by itself, so whoever
                    // spawns a blast need not play anything. Full spatial blend makes it come from
                    // the point of impact.
                    auto* bang = puff->AddComponent<engine::AudioSource>();
                    bang->clip = engine::GeneratedSounds::Explosion();
                    bang->spatialBlend = 1;
                    bang->playOnAwake = true;
                }
                return puff;
            }};
}

// Shared by the soldier and the enemies. The weapon is left active and at its parent's origin; the
// caller places it, and `nodes` hands back the model's anchors for that.
WeaponController* AddWeapon(engine::World& world, engine::Transform& parent, const ClassicWeaponSpec& spec,
                            WeaponModelNodes& nodes) {
    GameObject* o = world.CreateObject(spec.weaponId, &parent);
    nodes = BuildWeaponModel(world, &o->transform(), spec.model, {});
    auto* w = o->AddComponent<WeaponController>();
    w->weaponSwitchKey = spec.key;
    w->weaponId = spec.weaponId;
    w->weapon = spec.weapon;
    w->weaponEnd = nodes.muzzle;
    w->weaponSwitchTime = spec.switchTime;
    w->reloadSpeed = spec.reloadSpeed;
    // The clip is set by LoadClassicAssets; a spec that has been through ParseClassicAssets alone
    // has none.
    w->weaponSound = spec.clip;
    w->areaDamage = spec.areaDamage;
    w->areaRadius = spec.areaRadius;
    w->projectileSpeed = spec.projectileSpeed;
    w->weaponFlash = BuildFlash(world, nodes.muzzle, spec.model.kind == "pistol" ? 0.12f : 0.2f);
    // Where the left hand holds the weapon: close to the origin for a pistol, otherwise 35% along
    // the model. A length of 0.8 puts the grip at z 0.28.
    const float grip = spec.model.kind == "pistol" ? 0.03f : spec.model.length * 0.35f;
    w->leftHandPosition = kit::Node(world, &nodes.root->transform(), "LeftHandGrip", {0, -0.04f, grip});
    return w;
}

// The first-person soldier: capsule, walk, view and weapons, bound to the HUD.
GameObject* BuildSoldier(engine::World& world, const ClassicAssets& a, const std::map<std::string, GameObject*>& hud) {
    const ClassicSoldierSpec& s = a.soldier;
    GameObject* root = world.CreateObject("ClassicSoldier");
    root->tag = "Player";
    // A map without spawn points gets a default place, so the first element is not read from an
    // empty list. The place is added to the map's origin: origin (10, 0, 0) and spawn (2, 0, 3)
    // give (12, 0, 3).
    const MapPlace spawn = a.map.spawnpoints.empty() ? MapPlace{} : a.map.spawnpoints[0];
    root->transform().SetPosition(a.map.origin + spawn.position);
    root->transform().SetEulerAngles({0, spawn.yaw, 0});
    auto* cc = root->AddComponent<engine::CharacterController>();
    cc->SetRadius(s.radius);
    cc->SetHeight(s.height);
    // Half the height as centre puts the capsule's lower end at the root's origin, so the root's
    // position is where the feet are. At height 1.8 it spans 0 to 1.8.
    cc->SetCenter({0, s.height * 0.5f, 0});
    cc->stepOffset = s.stepOffset;
    cc->slopeLimit = s.slopeLimit;
    auto* anim = root->AddComponent<engine::Animator>();
    anim->SetController(ClassicSoldierController(s.gait));
    // The animation itself moves the soldier, which is why the gait numbers go into the animator's
    // controller.
    anim->applyRootMotion = true;
    // These names must match the arm nodes created below; renaming a node in one place alone would
    // leave the rig looking for something that is not there.
    anim->ikRig.head = "ArmsRoot";
    anim->ikRig.leftUpperArm = "LeftUpperArm";
    anim->ikRig.leftLowerArm = "LeftLowerArm";
    anim->ikRig.leftHand = "LeftHand";
    root->AddComponent<engine::AudioSource>()->playOnAwake = false;

    // The pivot for looking up and down. Camera, aim point, arms and weapons all hang under it and
    // so turn together. BuildClassicScene also finds it by this name.
    GameObject* spinner = kit::Node(world, &root->transform(), "CameraSpinnerX", {0, s.eyeHeight, 0});
    GameObject* eye = kit::Node(world, &spinner->transform(), "Camera", s.hipCamera);
    eye->tag = "MainCamera";
    auto* camera = eye->AddComponent<engine::Camera>();
    // Hands and weapons are a few tenths of a unit from the eye, so a larger near plane would cut
    // into them.
    camera->nearClipPlane = 0.02f;
    camera->fieldOfView = 65;
    camera->farClipPlane = 400;
    eye->AddComponent<engine::AudioListener>();
    GameObject* aimPoint = kit::Node(world, &spinner->transform(), "AimPoint", {0, 0, 30});

    // The left arm reaches for the held weapon's grip; the right one is part of each weapon.
    const Color sleeve{0.3f, 0.36f, 0.24f, 1}, glove{0.12f, 0.11f, 0.1f, 1};
    GameObject* arms = kit::Node(world, &spinner->transform(), "ArmsRoot");
    // The joints are nested, so turning the upper arm carries the forearm and hand along. Each
    // next joint starts where the strut before it ends, 0.32 and then 0.3 down; the 0.04 on z
    // keeps the three from lying in one straight line.
    GameObject* upper = kit::Node(world, &arms->transform(), "LeftUpperArm", {-0.12f, -0.3f, 0.1f});
    kit::Strut(world, &upper->transform(), "LeftUpperArmMesh", PrimitiveType::Capsule, {}, {0, -0.32f, 0}, 0.1f,
               sleeve);
    GameObject* lower = kit::Node(world, &upper->transform(), "LeftLowerArm", {0, -0.32f, 0.04f});
    kit::Strut(world, &lower->transform(), "LeftLowerArmMesh", PrimitiveType::Capsule, {}, {0, -0.3f, 0}, 0.085f,
               sleeve);
    GameObject* hand = kit::Node(world, &lower->transform(), "LeftHand", {0, -0.3f, 0});
    kit::Part(world, &hand->transform(), "LeftHandMesh", PrimitiveType::Box, {0, 0, 0}, {0.07f, 0.09f, 0.1f}, glove);

    // The weapons hang under these two nested nodes while the camera and the left arm do not, so
    // moving either node shifts the guns against the view.
    GameObject* sway = kit::Node(world, &spinner->transform(), "WeaponSway");
    GameObject* kick = kit::Node(world, &sway->transform(), "WeaponKick");
    auto* soldier = root->AddComponent<SoldierController>();
    const Vector3 rightShoulder{0.24f, -0.38f, -0.02f};
    for (std::size_t i = 0; i < a.weapons.size(); ++i) {
        const ClassicWeaponSpec& spec = a.weapons[i];
        WeaponModelNodes nodes;
        WeaponController* w = AddWeapon(world, kick->transform(), spec, nodes);
        // Each weapon sits where its own sight meets the aimed eye point, a hand's width ahead.
        const Vector3 sight = nodes.aimAnchor ? nodes.aimAnchor->transform().localPosition() : Vector3(0, 0.06f, -0.1f);
        // With the default aimCamera (0.16, -0.115, 0.12) and the fallback sight (0, 0.06, -0.1)
        // the weapon lands at (0.16, -0.175, 0.4). Its sight is then at z 0.3, which is 0.18 in
        // front of the aimed eye.
        w->transform().SetLocalPosition(s.aimCamera - sight + Vector3(0, 0, 0.18f));
        // Strut ends are in the weapon's own space, so its position is subtracted from the shared
        // shoulder. Every weapon's arm thus starts at the same point of the body wherever the
        // weapon sits. This must come after the weapon is placed.
        kit::Strut(world, &w->transform(), "RightArmMesh", PrimitiveType::Capsule, {0, -0.04f, -0.02f},
                   rightShoulder - w->transform().localPosition(), 0.095f, sleeve);
        kit::Part(world, &w->transform(), "RightHandMesh", PrimitiveType::Box, {0, -0.035f, -0.01f},
                  {0.07f, 0.09f, 0.1f}, glove);
        if (spec.projectileSpeed > 0) w->Projecticle = ShellTemplate();
        w->hitEffect = ImpactTemplate(spec.areaDamage);
        // The first weapon in the file is the one in hand at the start; the others exist but are
        // switched off. The list keeps the file's order.
        w->gameObject().SetActive(i == 0);
        soldier->weapons.emplace_back(w);
    }

    soldier->soldierSetUp.health = s.health;
    soldier->soldierSetUp.speed = s.speed;
    soldier->soldierSetUp.turnSpeed = s.turnSpeed;
    soldier->soldierSetUp.interactionKeyCode = s.interactionKey;
    soldier->cameraSetUp.camera = eye;
    soldier->cameraSetUp.cameraSpinnerX = spinner;
    // oldPosition is the aimed eye point and newPosition the one at the hip, where the camera node
    // was created above.
    soldier->cameraSetUp.oldPosition = s.aimCamera;
    soldier->cameraSetUp.newPosition = s.hipCamera;
    soldier->ikSetUp.ik = true;
    soldier->ikSetUp.ikAimPos = aimPoint;
    // A HUD without the element gives null instead of an error, so the text fields may stay unset.
    auto text = [&](const char* id) -> engine::Text* {
        auto it = hud.find(id);
        return it == hud.end() ? nullptr : it->second->GetComponent<engine::Text>();
    };
    soldier->soldierSetUp.healthText = text("HealthText");
    // The cast drops the fraction: a health of 99.5 is shown as 99.
    if (auto* label = soldier->soldierSetUp.healthText.get()) label->text = std::to_string(static_cast<int>(s.health));
    soldier->maxAmmo = text("MaxAmmo");
    soldier->currentAmmo = text("CurrentAmmo");
    for (std::size_t i = 0; i < a.weapons.size(); ++i) {
        // Icon ids count from 1, so the weapon at index 0 uses "WeaponIcon1". A weapon without a
        // matching element, or whose element has no image, gets no icon and the soldier still
        // works with it.
        auto it = hud.find("WeaponIcon" + std::to_string(i + 1));
        if (it == hud.end()) continue;
        auto* image = it->second->GetComponent<engine::Image>();
        if (!image) continue;
        auto* icon = it->second->AddComponent<SoldierUI_ID>();
        // The id ties the icon to its weapon, so lookups do not depend on positions: uiGuns can be
        // shorter than the weapon list when icons are skipped.
        icon->ID = a.weapons[i].weaponId;
        icon->image = image;
        icon->ActiveSprite.texture = kit::NoiseTexture(16, {0.85f, 0.62f, 0.2f, 0.95f}, 0.06f, 7 + unsigned(i));
        icon->NonActiveSprite.texture = kit::NoiseTexture(16, {0.16f, 0.17f, 0.19f, 0.8f}, 0.04f, 17 + unsigned(i));
        // The language is looked up while building, so the label keeps it until the scene is built
        // again.
        const std::string& label = CustomFunctions::IsChinese() ? a.weapons[i].chinese : a.weapons[i].label;
        engine::ui::MakeText(it->second->transform(), "Label", engine::ui::Layout::Fill(12, 0, 8, 0), label, 20,
                             engine::TextAnchor::MiddleLeft);
        soldier->soldierSetUp.uiGuns.emplace_back(icon);
    }
    return root;
}

// The index picks the look: even ones wear the American skin, odd ones the Russian.
GameObject* BuildEnemy(engine::World& world, const ClassicAssets& a, const ClassicEnemySpec& e, int index) {
    GameObject* root = world.CreateObject(e.name);
    root->transform().SetPosition(a.map.origin + e.position);
    root->transform().SetEulerAngles({0, e.yaw, 0});
    // The root carries the wide watch sphere. On any other layer a ray aimed at something inside
    // that zone could meet the sphere first, so the solid capsule goes on a Body child of its own.
    root->SetLayer(engine::Physics::IgnoreRaycastLayerIndex);
    SoldierRig rig =
        BuildSoldierSkin(world, &root->transform(), index % 2 ? SoldierSkin::Russian() : SoldierSkin::American());
    auto* watch = root->AddComponent<engine::SphereCollider>();
    watch->SetIsTrigger(true);
    // `volume` is a radius: the default 12 makes a zone 24 across. The parser refuses 0 and below.
    watch->SetRadius(e.volume);
    GameObject* body = kit::Node(world, &root->transform(), "Body");
    auto* capsule = body->AddComponent<engine::CapsuleCollider>();
    capsule->SetRadius(0.32f);
    capsule->SetHeight(1.8f);
    capsule->SetCenter({0, 0.9f, 0});
    // ragdollDeath below is set from the same flag, so an enemy told to fall has a rigidbody to
    // fall with.
    if (e.ragdoll) {
        // Held by its animation while alive; at death the body drops, tipping over backwards.
        auto* rb = root->AddComponent<engine::Rigidbody>();
        rb->isKinematic = true;
        rb->SetCenterOfMass({0, 1.1f, -0.25f});
    }
    auto* anim = root->AddComponent<engine::Animator>();
    anim->SetController(ClassicEnemyController(e.weaponId));
    auto* voice = root->AddComponent<engine::AudioSource>();
    voice->playOnAwake = false;
    voice->spatialBlend = 1;
    voice->minDistance = 4;

    auto* enemy = root->AddComponent<SoldierEnemy>();
    enemy->health = e.health;
    enemy->ragdollDeath = e.ragdoll;
    enemy->weaponId = e.weaponId;
    enemy->audioSource = voice;
    enemy->difficultyMultiplier = e.difficultyMultiplier;
    // Every enemy carries all the enemy weapons; its weaponId shows the one in its hands.
    engine::Transform* hands = rig.leanSpine ? rig.leanSpine : &root->transform();
    // The weapons hang from the leaning spine when the rig has one, so they follow the upper body;
    // otherwise from the root. Unlike the soldier's, none is switched off here.
    for (const ClassicWeaponSpec& spec : a.enemyWeapons) {
        WeaponModelNodes nodes;
        WeaponController* w = AddWeapon(world, *hands, spec, nodes);
        w->transform().SetLocalPosition({0.16f, 0.3f, 0.32f});
        enemy->weapons.emplace_back(w);
    }
    return root;
}

// The jeep, the turrets and the parachute drops of the scene, each on an empty marker under
// "Mounts" named by kind and number. A drop is a pad on the ground below its place: walking onto it
// lifts the soldier to the place's height under a parachute.
void BuildMounts(engine::World& world, const ClassicAssets& a) {
    GameObject* mounts = world.CreateObject("Mounts");
    // Makes the marker and returns its world position, with the map's origin already added. The
    // builders below take that point, so the origin must not be added again.
    auto mark = [&](const ClassicMountPlace& m, const std::string& name) {
        GameObject* o =
            kit::Node(world, &mounts->transform(), name, a.map.origin + m.place.position, {0, m.place.yaw, 0});
        if (m.autoFire) o->tag = "AutoFire";
        return o->transform().position();
    };
    for (std::size_t i = 0; i < a.jeeps.size(); ++i)
        BuildJeep(world, nullptr, mark(a.jeeps[i], "JeepPlace " + std::to_string(i)), a.jeeps[i].place.yaw);
    // The turret gets autoFire as an argument besides the marker's tag; for jeeps and drops the
    // tag alone carries it.
    for (std::size_t i = 0; i < a.turrets.size(); ++i)
        BuildTurret(world, nullptr, mark(a.turrets[i], "TurretPlace " + std::to_string(i)), a.turrets[i].place.yaw,
                    a.turrets[i].autoFire);
    for (std::size_t i = 0; i < a.parachuteDrops.size(); ++i) {
        const engine::Vector3 at = mark(a.parachuteDrops[i], "ParachuteDrop " + std::to_string(i));
        // The ground is taken to be at the map origin's height. With origin y 5 and a place at y
        // 20 the marker is at 25, the pad at 5 and the lift is 20, the height written in the file.
        const float ground = a.map.origin.y;
        BuildParachuteDropZone(world, {at.x, ground, at.z}, a.parachuteDrops[i].place.yaw, at.y - ground);
    }
}

}  // namespace

// Works on JSON already in memory and leaves the HUD, the popups and the weapon clips unset. Any
// failure discards the whole result, so a caller gets complete scene data or an error.
AssetResult<ClassicAssets> ParseClassicAssets(const nlohmann::json& root, const std::string& file) {
    AssetReader r(file);
    ClassicAssets a;
    if (const nlohmann::json* map = r.Member(root, "", "map")) {
        // The map has its own parser and error, which is returned at once instead of passing
        // through the reader.
        auto parsed = ParseMapData(*map, file);
        if (!parsed) return {std::nullopt, parsed.error};
        a.map = std::move(*parsed.value);
    }
    if (const nlohmann::json* s = r.Member(root, "", "soldier")) {
        // Each default is the field's current value, so the struct in the header is the one place
        // where the soldier's standard numbers are kept.
        ClassicSoldierSpec& o = a.soldier;
        o.health = r.Number(*s, "/soldier", "health", o.health, false);
        o.speed = r.Number(*s, "/soldier", "speed", o.speed, false);
        o.turnSpeed = r.Number(*s, "/soldier", "turnSpeed", o.turnSpeed, false);
        o.interactionKey = KeyOf(r, *s, "/soldier", "interactionKey", engine::KeyCode::E);
        o.radius = r.Number(*s, "/soldier", "radius", o.radius, false);
        o.height = r.Number(*s, "/soldier", "height", o.height, false);
        o.stepOffset = r.Number(*s, "/soldier", "stepOffset", o.stepOffset, false);
        o.slopeLimit = r.Number(*s, "/soldier", "slopeLimit", o.slopeLimit, false);
        o.eyeHeight = r.Number(*s, "/soldier", "eyeHeight", o.eyeHeight, false);
        o.hipCamera = r.Vector(*s, "/soldier", "hipCamera", o.hipCamera, false);
        o.aimCamera = r.Vector(*s, "/soldier", "aimCamera", o.aimCamera, false);
        if (const nlohmann::json* g = r.Member(*s, "/soldier", "gait", false)) {
            o.gait.forward = r.Number(*g, "/soldier/gait", "forward", o.gait.forward, false);
            o.gait.sideways = r.Number(*g, "/soldier/gait", "sideways", o.gait.sideways, false);
            o.gait.runFactor = r.Number(*g, "/soldier/gait", "runFactor", o.gait.runFactor, false);
        }
        // A capsule needs room for its two round ends: with radius 0.35 the height must be at
        // least 0.7. The check comes after all members are read because it compares two of them.
        if (r.ok() && (o.health <= 0 || o.radius <= 0 || o.height < 2 * o.radius))
            r.Fail("/soldier", "health and radius must be above 0 and height at least twice the radius");
    }
    a.weapons = ReadWeapons(r, root, "weapons");
    a.enemyWeapons = ReadWeapons(r, root, "enemyWeapons");
    if (const nlohmann::json* list = r.Array(root, "", "enemies")) {
        for (std::size_t i = 0; r.ok() && i < list->size() && i < maxEntries; ++i) {
            const std::string place = "/enemies/" + std::to_string(i);
            const nlohmann::json& o = (*list)[i];
            ClassicEnemySpec e;
            // Unnamed enemies count from 1, so the entry at index 0 becomes "Enemy 1", while error
            // paths keep the index from 0.
            e.name = r.String(o, place, "name", "Enemy " + std::to_string(i + 1), false);
            e.position = r.Vector(o, place, "at");
            e.yaw = r.Number(o, place, "yaw", 0, false);
            e.weaponId = r.String(o, place, "weaponId");
            e.health = r.Number(o, place, "health", e.health, false);
            e.volume = r.Number(o, place, "volume", e.volume, false);
            e.ragdoll = r.Bool(o, place, "ragdoll", false, false);
            e.difficultyMultiplier = r.Number(o, place, "difficultyMultiplier", e.difficultyMultiplier, false);
            if (r.ok() && e.volume <= 0) r.Fail(place + "/volume", "must be above 0");
            a.enemies.push_back(std::move(e));
        }
    }
    if (const nlohmann::json* mounts = r.Member(root, "", "mounts", false)) {
        a.jeeps = ReadMountPlaces(r, *mounts, "jeeps");
        a.turrets = ReadMountPlaces(r, *mounts, "turrets");
        a.parachuteDrops = ReadMountPlaces(r, *mounts, "parachuteDrops");
    }
    // The one place where the reader's failures from the steps above become the returned error.
    if (!r.ok()) return {std::nullopt, r.message()};
    return {std::move(a), {}};
}

// Stops at the first file that fails and returns its error, so the HUD and popups are not opened
// when the main file is bad.
AssetResult<ClassicAssets> LoadClassicAssets() {
    const std::string file = AssetPath("classic/classic.json");
    auto json = LoadJsonAsset(file);
    if (!json) return {std::nullopt, json.error};
    auto parsed = ParseClassicAssets(*json.value, file);
    if (!parsed) return parsed;
    auto hud = LoadHudAsset(AssetPath("classic/hud.json"));
    if (!hud) return {std::nullopt, hud.error};
    auto popups = LoadPopupAsset(AssetPath("classic/popups.json"));
    if (!popups) return {std::nullopt, popups.error};
    // A reference into the result: what is filled in below is part of `parsed` when it is
    // returned.
    ClassicAssets& a = *parsed.value;
    a.hud = std::move(*hud.value);
    a.popups = std::move(*popups.value);
    // Made once here: a restart reuses them.
    for (auto* list : {&a.weapons, &a.enemyWeapons})
        for (ClassicWeaponSpec& s : *list)
            s.clip = engine::GeneratedSounds::Shot(s.sound.seconds, static_cast<unsigned>(s.sound.seed), s.sound.cutoff,
                                                   s.sound.decay, s.sound.thump, s.sound.thumpLevel);
    return parsed;
}

// Registering loads nothing. The files are the loader's work, passed along with the cache slot and
// the builder for when the scene is built.
void RegisterClassicScene(engine::World& world) {
    world.RegisterScene(classicSceneIndex, "Classic", [](engine::World& w) {
        BuildFromCachedAssets(w, CachedAssets(), &LoadClassicAssets, &BuildClassicScene);
    });
}

void BuildClassicScene(engine::World& world, const ClassicAssets& a) {
    // Lives until the function returns, so fields set after AddComponent, such as the game's
    // soldier and popups, are still set within the build scope.
    engine::World::BuildScope scope(world);
    BuildMapObject(world, a.map);
    engine::Canvas* canvas = engine::ui::MakeCanvas(world, "Canvas");
    const auto hud = BuildHudElements(canvas->transform(), a.hud);

    GameObject* soldier = BuildSoldier(world, a, hud);
    for (std::size_t i = 0; i < a.enemies.size(); ++i) BuildEnemy(world, a, a.enemies[i], static_cast<int>(i));
    BuildMounts(world, a);

    GameObject* master = world.CreateObject("ClassicMaster");
    auto* game = master->AddComponent<ClassicGame>();
    game->soldier = soldier->GetComponent<SoldierController>();
    // If no child has that name the view stays unset; the name must match the one used in
    // BuildSoldier.
    if (engine::Transform* spinner = soldier->transform().Find("CameraSpinnerX")) game->view = &spinner->gameObject();
    // Other roles are ignored. When two popups share a role the later one wins, and a missing role
    // leaves its prefab unset.
    for (const PopupSpec& spec : a.popups) {
        if (spec.role == "pause") game->pausePrefab = MakePopupTemplate(spec);
        if (spec.role == "death") game->deathPrefab = MakePopupTemplate(spec);
    }
}

}  // namespace kestrune
