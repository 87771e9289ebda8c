/*
 * Turns the soldier and weapon asset files into checked structs and builds the soldier's object
 * tree from them. Loading comes wholly before building: soldier.json is read first, then the
 * weapon list it names, then the animation files, and the first stage that fails ends the load
 * with its message. BuildSoldier hangs the body parts, both skins, the tag, the icon and the bot
 * boxes under one root, then hands their pointers to the SoldierAnimator. The local soldier and
 * the registered template share that path; they differ in the isPlayer flag and in the match
 * controller set afterwards.
 */
#include "src/soldier/SoldierTemplate.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/audio/GeneratedSounds.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/TextMesh.h"
#include "src/arena/MatchContext.h"
#include "src/models/Layers.h"
#include "src/models/SoldierModel.h"
#include "src/soldier/BotWeapons.h"
#include "src/soldier/MeshOrganizer.h"
#include "src/soldier/SoldierAnimation.h"
#include "src/soldier/SoldierAnimator.h"
#include "src/soldier/SoldierEngine.h"
#include "src/weapons/Hitbox.h"
#include "src/weapons/WeaponPoses.h"

namespace kestrune {

using engine::GameObject;
using engine::Vector3;

namespace {

GameObject* Node(engine::World& world, const char* name, GameObject* parent, Vector3 localPosition) {
    GameObject* o = world.CreateObject(name, parent ? &parent->transform() : nullptr);
    o->transform().SetLocalPosition(localPosition);
    return o;
}

// The collider and the Hitbox go on the bone's own object, so the zone follows the bone through
// every pose without further code. The size and centre are in the bone's space. A bone the rig
// lacks is skipped without an error.
void AddHitZone(engine::Transform* bone, SoldierAnimator* soldier, Vector3 size, Vector3 center, bool isHead,
                bool isBody) {
    if (!bone) return;
    GameObject& o = bone->gameObject();
    o.SetLayer(kHitboxLayer);
    auto* box = o.AddComponent<engine::BoxCollider>();
    box->SetSize(size);
    box->SetCenter(center);
    // Hit zones only answer shots; the capsule is what stands on the ground.
    box->SetIsTrigger(true);
    // A zone carries its soldier and at most one of the two flags here; a limb has neither, so a
    // limb hit is known by both being false.
    auto* hit = o.AddComponent<Hitbox>();
    hit->isHead = isHead;
    hit->isBody = isBody;
    hit->parent = soldier;
}

// An upper limb and its child 0, the lower limb, both hit as limbs.
void AddLimbZones(engine::Transform* upper, SoldierAnimator* soldier, float thickness, float upperLength,
                  float lowerLength) {
    if (!upper) return;
    // The bone's origin is the joint and the limb hangs down from it, so the centre lies half a
    // length below. For an arm (0.12, 0.28, 0.26) the upper box is centred at -0.14 and spans 0 to
    // -0.28; the lower one is 0.102 thick and centred at -0.13.
    AddHitZone(upper, soldier, {thickness, upperLength, thickness}, {0, -upperLength / 2, 0}, false, false);
    // The lower limb is found by its index, so the skin builder must keep it as the first child. A
    // limb without children gets the upper zone alone.
    if (upper->childCount() > 0)
        AddHitZone(upper->GetChild(0), soldier, {thickness * 0.85f, lowerLength, thickness * 0.85f},
                   {0, -lowerLength / 2, 0}, false, false);
}

// Builds one complete skin under the root and returns the organizer that holds its bones. The
// soldier must already exist, since every hit zone made here stores a pointer to it.
MeshOrganizer* BuildSkin(engine::World& world, const SoldierSkin& look, GameObject* root, SoldierAnimator* soldier,
                         const SoldierAssets& assets) {
    SoldierRig rig = BuildSoldierSkin(world, &root->transform(), look);
    GameObject* skin = rig.skin;
    auto* organizer = skin->AddComponent<MeshOrganizer>();

    // The head box is centred 0.09 above its bone and 0.27 tall, so it spans -0.045 to 0.225. The
    // body box hangs on the leaning spine, so it tilts with the soldier when it leans; it spans
    // -0.09 to 0.41.
    AddHitZone(rig.head, soldier, {0.24f, 0.27f, 0.26f}, {0, 0.09f, 0}, true, false);
    AddHitZone(rig.leanSpine, soldier, {0.44f, 0.5f, 0.28f}, {0, 0.16f, 0}, false, true);
    AddLimbZones(rig.rightArm, soldier, 0.12f, 0.28f, 0.26f);
    AddLimbZones(rig.leftArm, soldier, 0.12f, 0.28f, 0.26f);
    AddLimbZones(rig.rightLeg, soldier, 0.17f, 0.43f, 0.42f);
    AddLimbZones(rig.leftLeg, soldier, 0.17f, 0.43f, 0.42f);
    if (rig.gunAnchor) rig.gunAnchor->gameObject().tag = "Gun";
    // The visible parts keep their own place when the bones take a weapon's pose: only the bones
    // are posed, and the two skins' parts differ.
    if (rig.rootSpine) TagVisibleParts(*rig.rootSpine);

    // Each skin has its own Animator, while both are given the same controller from the assets.
    auto* animator = skin->AddComponent<engine::Animator>();
    animator->SetController(assets.controller);

    // The rig gives transforms and the organizer keeps objects. A missing bone becomes a null
    // field here instead of a null dereference.
    auto object = [](engine::Transform* t) { return t ? &t->gameObject() : nullptr; };
    organizer->rootSpine = object(rig.rootSpine);
    organizer->head = object(rig.head);
    organizer->mainCam = rig.mainCam ? &rig.mainCam->gameObject() : nullptr;
    organizer->mainCamAnchor = object(rig.mainCamAnchor);
    organizer->gunAnchor = object(rig.gunAnchor);
    organizer->rightArm = object(rig.rightArm);
    organizer->leftArm = object(rig.leftArm);
    organizer->rightLeg = object(rig.rightLeg);
    organizer->leftLeg = object(rig.leftLeg);
    organizer->rightFoot = object(rig.rightFoot);
    organizer->leftFoot = object(rig.leftFoot);
    organizer->animator = animator;
    return organizer;
}

// A bot's obstacle box is a bare node: its position, rotation and scale are the box it tests.
GameObject* BotBox(engine::World& world, const char* name, GameObject* root, Vector3 center, Vector3 size) {
    // No collider is added, so the box blocks nothing by itself. The scale holds the full edge
    // lengths, not half of them.
    GameObject* o = Node(world, name, root, center);
    o->transform().SetLocalScale(size);
    return o;
}

// A missing colour is no error: the final false makes the key optional and the fallback is kept.
engine::Color ReadColour(AssetReader& r, const nlohmann::json& w, const std::string& place, const char* key,
                         engine::Color fallback) {
    return r.Colour(w, place, key, fallback, false);
}

// Errors are kept in the reader, not returned: the caller must ask r.ok() before using the result,
// which may be half filled. A field read with a fallback and a final false may be left out of the
// file; the others are required. The range checks wait for r.ok(), so they never judge values that
// failed to read.
WeaponSpec ReadWeapon(AssetReader& r, const nlohmann::json& w, const std::string& place) {
    WeaponSpec s;
    s.id = r.Integer(w, place, "id");
    s.name = r.String(w, place, "gunName");
    s.isAuto = r.Bool(w, place, "isAuto", false, false);
    s.isMelee = r.Bool(w, place, "isMelee", false, false);
    s.isGrenade = r.Bool(w, place, "isGrenade", false, false);
    s.scoped = r.Bool(w, place, "scoped", false, false);
    s.magSize = r.Integer(w, place, "magSize");
    s.totalBullets = r.Integer(w, place, "totalBullets");
    s.damage = r.Number(w, place, "damage");
    s.spread = r.Number(w, place, "spread");
    s.recoil = r.Number(w, place, "recoil");
    s.caliber = r.Number(w, place, "caliber", 1, false);
    s.aimTime = r.Number(w, place, "aimTime");
    s.shootCooldown = r.Number(w, place, "shootCooldown");
    s.reloadTime = r.Number(w, place, "reloadTime");
    s.effectiveDistance = r.Number(w, place, "effectiveDistance");
    s.extraBurstBullets = r.Integer(w, place, "extraBurstBullets", 0, false);
    s.zoomingTimes = r.Number(w, place, "zoomingTimes", 1, false);
    s.explosionDamage = r.Number(w, place, "explosionDamage", 100, false);
    // Without the list both sights stay off, and a list may name both. An entry that is not a
    // string equals neither name and fails like an unknown one.
    if (const nlohmann::json* sights = r.Array(w, place, "sights", false))
        for (const auto& sight : *sights) {
            if (sight == "redDot")
                s.redDot = true;
            else if (sight == "acog")
                s.acog = true;
            else if (r.ok())
                r.Fail(place + "/sights", "expected \"redDot\" or \"acog\"");
        }
    s.silencer = r.Bool(w, place, "silencer", false, false);
    // The model is required, unlike the sound below. Its optional numbers fall back to the
    // defaults already in the struct, so an entry needs to give only its kind and what differs.
    if (const nlohmann::json* m = r.Member(w, place, "model")) {
        const std::string at = place + "/model";
        s.model.kind = r.String(*m, at, "kind");
        s.model.length = r.Number(*m, at, "length", s.model.length, false);
        s.model.barrel = r.Number(*m, at, "barrel", s.model.barrel, false);
        s.model.magazine = r.Number(*m, at, "magazine", s.model.magazine, false);
        s.model.curvedMagazine = r.Bool(*m, at, "curvedMagazine", false, false);
        s.model.woodFurniture = r.Bool(*m, at, "wood", false, false);
        s.model.stock = r.Bool(*m, at, "stock", true, false);
        s.model.body = ReadColour(r, *m, at, "color", s.model.body);
        static const char* kinds[] = {"rifle", "smg", "pistol", "shotgun", "sniper", "knife", "grenade", "mounted"};
        // The kind is a std::string, so the search compares text and not pointers. The match is
        // exact: "Rifle" fails where "rifle" passes.
        if (r.ok() && std::find(std::begin(kinds), std::end(kinds), s.model.kind) == std::end(kinds))
            r.Fail(at + "/kind", "unknown model kind \"" + s.model.kind + "\"");
        // Both ends are excluded, so a length of exactly 0 or 3 fails.
        if (r.ok() && !(s.model.length > 0 && s.model.length < 3)) r.Fail(at + "/length", "must be between 0 and 3");
    }
    // An entry without a sound keeps the struct's own sound values, and a partial one replaces
    // just the keys it names.
    if (const nlohmann::json* snd = r.Member(w, place, "sound", false)) {
        const std::string at = place + "/sound";
        s.sound.seconds = r.Number(*snd, at, "seconds", s.sound.seconds, false);
        s.sound.seed = r.Integer(*snd, at, "seed", s.sound.seed, false);
        s.sound.cutoff = r.Number(*snd, at, "cutoff", s.sound.cutoff, false);
        s.sound.decay = r.Number(*snd, at, "decay", s.sound.decay, false);
        s.sound.thump = r.Number(*snd, at, "thump", s.sound.thump, false);
        s.sound.thumpLevel = r.Number(*snd, at, "thumpLevel", s.sound.thumpLevel, false);
        s.sound.pitch = r.Number(*snd, at, "pitch", 1, false);
        s.sound.volume = r.Number(*snd, at, "volume", 1, false);
    }
    // The later id table in LoadSoldierAssets relies on this range: it casts ids to indexes and so
    // grows to 256 entries at the most.
    if (r.ok() && (s.id < 0 || s.id > 255)) r.Fail(place + "/id", "weapon ids run from 0 to 255");
    if (r.ok() && (s.magSize < 0 || s.totalBullets < 0)) r.Fail(place, "counts must not be negative");
    if (r.ok() && (s.extraBurstBullets < 0 || s.extraBurstBullets > 64))
        r.Fail(place + "/extraBurstBullets", "must be between 0 and 64");
    // The test is the negation of what must hold, so a value that compares false with everything,
    // as NaN does, fails too. The cooldown may not be 0, but the reload time may.
    if (r.ok() && !(s.shootCooldown > 0 && s.reloadTime >= 0 && s.aimTime > 0 && s.zoomingTimes > 0 &&
                    s.effectiveDistance > 0 && s.damage >= 0 && s.spread >= 0))
        r.Fail(place, "cooldown, aim time, zoom and reach must be above 0; damage, spread and reload time not below");
    return s;
}

}  // namespace

// Returns either the whole list or a message, never a part of the list. An empty list passes here;
// LoadSoldierAssets turns it down later, when the soldier's own weapon ids find no entry.
AssetResult<std::vector<WeaponSpec>> LoadWeaponSpecs(const std::string& path) {
    auto file = LoadJsonAsset(path);
    if (!file) return {std::nullopt, file.error};
    AssetReader r(path);
    std::vector<WeaponSpec> out;
    std::vector<bool> seen;
    // The loop stops at the first entry that fails, so the message names that entry by its index,
    // such as /weapons/2 for the third.
    if (const nlohmann::json* list = r.Array(*file.value, "", "weapons"))
        for (std::size_t i = 0; i < list->size() && r.ok(); ++i) {
            const std::string place = "/weapons/" + std::to_string(i);
            out.push_back(ReadWeapon(r, (*list)[i], place));
            // An entry that failed may carry a negative id, which would become a huge index after
            // the cast. It is treated as 0, and the r.ok() tests below keep it from marking that
            // slot.
            const auto id = static_cast<std::size_t>(std::max(out.back().id, 0));
            if (seen.size() <= id) seen.resize(id + 1);
            // With ids 3, 7, 3 the table grows to 4 and then 8 entries, and the third entry finds
            // slot 3 taken. The test must come before the slot is marked, or every weapon would
            // count as its own duplicate.
            if (r.ok() && seen[id]) r.Fail(place + "/id", "weapon id " + std::to_string(id) + " appears twice");
            if (r.ok()) seen[id] = true;
        }
    if (!r.ok()) return {std::nullopt, r.message()};
    // Runs once the whole list has passed, so a bad file costs no sound work, and before the list
    // is moved into the result.
    MakeWeaponSounds(out);
    return {std::move(out), {}};
}

// Checks the parts against each other as well as one by one: ids named in soldier.json or drawn by
// bots must exist in the weapon list. A caller that gets a value can therefore look those weapons
// up without a further test.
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
    // Equal limits fail too, since they would leave the gun no range to turn in.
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
    const std::string weaponsFile = r.String(root, "", "weaponsFile");
    // The pose may be left out as a whole, but once present it must give all four arm vectors;
    // only the hands stay optional.
    if (const nlohmann::json* pose = r.Member(root, "", "holdingPose", false)) {
        a.rightArm = r.Vector(*pose, "/holdingPose", "rightArm");
        a.leftArm = r.Vector(*pose, "/holdingPose", "leftArm");
        a.rightLowerArm = r.Vector(*pose, "/holdingPose", "rightLowerArm");
        a.leftLowerArm = r.Vector(*pose, "/holdingPose", "leftLowerArm");
        a.rightHand = r.Vector(*pose, "/holdingPose", "rightHand", {}, false);
        a.leftHand = r.Vector(*pose, "/holdingPose", "leftHand", {}, false);
    }
    const std::string animation = r.String(root, "", "animation");
    const std::string clips = r.String(root, "", "animationClips");
    // Everything read from soldier.json is settled here, before another file is opened. From this
    // point on errors are returned directly and no longer pass through the reader.
    if (!r.ok()) return {std::nullopt, r.message()};
    // The empty test must come first, because front() on an empty string is undefined. Any ".." is
    // refused wherever it stands: "sets/weapons.json" passes, while "sets/../weapons.json" and
    // even "a..b.json" do not.
    if (weaponsFile.empty() || weaponsFile.find("..") != std::string::npos || weaponsFile.front() == '/')
        return {std::nullopt, path + ": /weaponsFile: expected a file name inside the asset folder"};
    auto weapons = LoadWeaponSpecs(assetRoot + "/" + weaponsFile);
    if (!weapons) return {std::nullopt, weapons.error};
    a.weapons = std::move(*weapons.value);
    const std::string weaponsPath = assetRoot + "/" + weaponsFile;

    // Every id the soldier can be asked to hold must resolve to a template.
    std::vector<bool> present;
    for (const WeaponSpec& s : a.weapons) {
        // Ids need not be in order or without gaps: the table grows to the highest id met so far,
        // and the ids between stay false.
        if (present.size() <= static_cast<std::size_t>(s.id)) present.resize(static_cast<std::size_t>(s.id) + 1);
        present[static_cast<std::size_t>(s.id)] = true;
    }
    // Both bounds are tested before the table is read, so a negative id or one past the last
    // weapon simply counts as missing.
    auto has = [&](int id) {
        return id >= 0 && id < static_cast<int>(present.size()) && present[static_cast<std::size_t>(id)];
    };
    for (const char* key : {"meleePrefab", "grenadePrefab", "gunPrefab", "gun2Prefab"}) {
        // Reading a const JSON object with [] needs the key to exist. The Integer reads above
        // demanded all four keys, and the return on a failed reader keeps this line from being
        // reached without them.
        const int id = root[key].get<int>();
        if (!has(id)) return {std::nullopt, path + ": /" + key + ": no weapon with id " + std::to_string(id)};
    }
    // The bots' draws are fixed in code, so a weapon list that lacks one is turned down at load
    // and not in the middle of a match.
    for (int id : botWeaponDraws)
        if (!has(id))
            return {std::nullopt,
                    weaponsPath + ": /weapons: bots draw weapon " + std::to_string(id) + ", which is missing"};

    // The animation files are named relative to the asset root; they may not climb out of it.
    for (const auto& [key, name] : {std::pair{"animation", animation}, std::pair{"animationClips", clips}})
        if (name.empty() || name.find("..") != std::string::npos || name.front() == '/')
            return {std::nullopt, path + ": /" + key + ": expected a file name inside the asset folder"};
    auto controller = LoadSoldierController(assetRoot + "/" + animation, assetRoot + "/" + clips);
    if (!controller) return {std::nullopt, controller.error};
    a.controller = *controller.value;
    return {std::move(a), {}};
}

GameObject* BuildSoldier(engine::World& world, const SoldierAssets& assets, bool isPlayer) {
    // The layer names and the collision table are set again at each build, with the same result
    // each time, so no separate setup has to run before the first soldier.
    engine::LayerMask::SetLayerName(kHitboxLayer, "Hitbox");
    engine::LayerMask::SetLayerName(kNameTagLayer, "NameTag");
    engine::LayerMask::SetLayerName(kSoldierBodyLayer, "SoldierBody");
    engine::LayerMask::SetLayerName(kMapIconLayer, "MapIcon");
    auto& physics = world.Service<engine::PhysicsWorld>();
    // The loop covers all 32 layers, the hit zones' own included, so two soldiers' zones do not
    // meet each other either.
    for (int layer = 0; layer < 32; ++layer) physics.IgnoreLayerCollision(kHitboxLayer, layer, true);
    // The scope is a named local, so it lasts until the function returns and covers the field
    // assignments at the end. New setup that belongs to the build must stay in this function to
    // fall inside it.
    engine::World::BuildScope scope(world);
    GameObject* root = world.CreateObject("Soldier");
    root->tag = "Player";
    root->SetLayer(kSoldierBodyLayer);
    auto* body = root->AddComponent<engine::Rigidbody>();
    body->mass = assets.mass;
    body->drag = assets.drag;
    // The soldier turns only by its yaw, which the game writes; contacts must not tip it over.
    body->constraints = engine::RigidbodyConstraints::FreezeRotation;
    auto* capsule = root->AddComponent<engine::CapsuleCollider>();
    capsule->SetRadius(assets.capsuleRadius);
    capsule->SetHeight(assets.capsuleHeight);
    capsule->SetCenter(assets.capsuleCenter);
    // The soldier's own source only clicks on a dry trigger pull.
    auto* click = root->AddComponent<engine::AudioSource>();
    click->clip = engine::GeneratedSounds::EmptyClick();
    click->playOnAwake = false;
    auto* weaponList = root->AddComponent<SoldierWeaponsManager>();
    // The effects the weapons spawn, once per world.
    if (!world.FindTemplate(kBulletHoleTemplate)) world.RegisterTemplate(MakeBulletHoleTemplate());
    if (!world.FindTemplate(kFiringIconTemplate)) world.RegisterTemplate(MakeFiringIconTemplate());
    // The templates are made from the indexed list, so the index must be filled first. The assets
    // are const and serve further soldiers, so nothing may be moved out of them.
    weaponList->specs = IndexWeaponSpecs(assets.weapons);
    weaponList->weapons = MakeWeaponTemplates(weaponList->specs);
    // Must come before the skins, whose hit zones store this pointer. Its own fields are filled at
    // the end, once the objects they point to exist.
    auto* soldier = root->AddComponent<SoldierAnimator>();

    // Every soldier gets both skins, since no side is passed in. Each brings its own bones, hit
    // zones and Animator.
    MeshOrganizer* russian = BuildSkin(world, SoldierSkin::Russian(), root, soldier, assets);
    MeshOrganizer* american = BuildSkin(world, SoldierSkin::American(), root, soldier, assets);

    // The name tag: child 0 a team-mate's green bar, child 1 the name above it. The soldier turns
    // the whole tag to the player's camera every frame.
    GameObject* tag = Node(world, "NameTag", root, {0, 2.15f, 0});
    // The child indexes follow from the order of creation: making the name before the plate would
    // swap them.
    auto* plate = Node(world, "Plate", tag, {})->AddComponent<engine::SpriteRenderer>();
    plate->size = {0.45f, 0.05f};
    plate->color = {0.25f, 0.85f, 0.35f, 0.9f};
    auto* name = Node(world, "Name", tag, {0, 0.16f, 0})->AddComponent<engine::TextMesh>();
    name->characterSize = 0.18f;
    name->backgroundColor = {0, 0, 0, 0.4f};
    name->backgroundPadding = {0.05f, 0.02f};
    // Must run after both children exist, as it changes the layer of what is under the tag at this
    // moment.
    tag->SetLayerRecursively(kNameTagLayer);

    GameObject* icon = Node(world, "MapIcon", root, {0, 53.1f, 0});
    icon->SetLayer(kMapIconLayer);
    auto* iconSprite = icon->AddComponent<engine::SpriteRenderer>();
    iconSprite->size = {2.2f, 2.2f};
    // Yellow marks the local player's own soldier; every other soldier starts out green.
    iconSprite->color = isPlayer ? engine::Color{1, 0.85f, 0.2f, 1} : engine::Color{0.3f, 0.9f, 0.4f, 1};

    // The near box is as wide as the body and reaches from knee to head height just ahead, so a
    // ramp or the ground never stops a bot; the far box looks 1.5 to 5.5 ahead and a little wider,
    // so a bot bends away from a wall before it has to spin in front of it.
    GameObject* nearBox = BotBox(world, "BotCol", root, {0, 1.0f, 0.85f}, {0.6f, 1.0f, 0.8f});
    GameObject* farBox = BotBox(world, "FarBotCols", root, {0, 1.0f, 3.5f}, {0.8f, 1.0f, 4.0f});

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
    // These six are plain copies of the asset angles, and the header's split between world and
    // local angles holds for them unchanged.
    soldier->originalRightArmRotation = assets.rightArm;
    soldier->originalLeftArmRotation = assets.leftArm;
    soldier->originalRightLowerArmRotation = assets.rightLowerArm;
    soldier->originalLeftLowerArmRotation = assets.leftLowerArm;
    soldier->originalRightHandRotation = assets.rightHand;
    soldier->originalLeftHandRotation = assets.leftHand;
    return root;
}

engine::Template MakeSoldierTemplate(std::shared_ptr<const SoldierAssets> assets) {
    // The lambda holds the shared pointer by value, so the assets live as long as the template
    // does and each spawn reuses them without reading a file.
    return {kSoldierTemplateName, [assets](engine::World& world) { return BuildSoldier(world, *assets, false); }};
}

// An empty string means success. The world is not touched until the assets have loaded.
std::string RegisterSoldierTemplates(engine::World& world) {
    auto assets = LoadSoldierAssets();
    if (!assets) return assets.error;
    world.RegisterTemplate(MakeSoldierTemplate(std::make_shared<const SoldierAssets>(std::move(*assets.value))));
    return {};
}

// The files are read again for this soldier, and the assets die when the function returns.
// BuildSoldier must therefore keep no reference to them; one would still work for the template,
// which keeps its assets alive, but would dangle here.
GameObject* BuildLocalSoldier(engine::World& world, MatchContext* master) {
    auto assets = LoadSoldierAssets();
    if (!assets) {
        engine::Log::Write(assets.error);
        return nullptr;
    }
    GameObject* root = BuildSoldier(world, *assets.value, true);
    // The master is set after the build has ended, so nothing that runs inside BuildSoldier can
    // rely on it.
    if (auto* soldier = root->GetComponent<SoldierAnimator>()) soldier->masterController = master;
    return root;
}

}  // namespace kestrune
