/*
 * Turns weapon specs into templates, and builds a weapon or effect object each time a template's
 * function runs. A spec list first gets its sounds, is then copied into a table indexed by id, and
 * each filled slot of that table yields one template. The order matters: the table holds copies,
 * so a sound generated after indexing never reaches the weapons. The bullet hole and firing icon
 * are looked up in the world by name while a weapon is built, so they need to be registered before
 * the first spawn. A grenade instead makes its own blast template, because the damage comes from
 * its spec.
 */
#include "src/weapons/SoldierWeaponsManager.h"

#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "engine/audio/GeneratedSounds.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ModelKit.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "src/models/Layers.h"
#include "src/models/WeaponModels.h"
#include "src/weapons/Explosion.h"
#include "src/weapons/Gun.h"
#include "src/weapons/WeaponPoses.h"

namespace kestrune {

using engine::GameObject;
using engine::Vector3;

// Returns null both for an id outside the table and for a gap inside it, so callers have to test
// the result. The pointer is borrowed from `specs` and lasts only while an owner keeps that entry.
const WeaponSpec* SoldierWeaponsManager::Spec(int id) const {
    if (id < 0 || id >= static_cast<int>(specs.size())) return nullptr;
    return specs[static_cast<std::size_t>(id)].get();
}

void MakeWeaponSounds(std::vector<WeaponSpec>& specs) {
    for (WeaponSpec& s : specs) {
        // Melee is tested first, so a spec with both flags set gets the swish.
        if (s.isMelee)
            s.clip = engine::GeneratedSounds::Swish();
        else if (s.isGrenade)
            s.clip = engine::GeneratedSounds::PinPull();
        else
            s.clip = engine::GeneratedSounds::Shot(s.sound.seconds, static_cast<unsigned>(s.sound.seed), s.sound.cutoff,
                                                   s.sound.decay, s.sound.thump, s.sound.thumpLevel);
    }
}

// Ids need not be sorted or contiguous: ids 0, 2 and 5 give six slots, with 1, 3 and 4 left null.
// An empty list gives an empty table.
std::vector<std::shared_ptr<const WeaponSpec>> IndexWeaponSpecs(const std::vector<WeaponSpec>& specs) {
    int count = 0;
    for (const WeaponSpec& s : specs) count = std::max(count, s.id + 1);
    std::vector<std::shared_ptr<const WeaponSpec>> out(static_cast<std::size_t>(count));
    for (const WeaponSpec& s : specs) {
        // A negative id never raises `count` and has no slot, so it is dropped here before the
        // cast could turn it into a huge index. If two specs share an id, the later one replaces
        // the earlier.
        if (s.id < 0) continue;
        out[static_cast<std::size_t>(s.id)] = std::make_shared<WeaponSpec>(s);
    }
    return out;
}

namespace {

GameObject* BuildWeapon(engine::World& world, const WeaponSpec& s) {
    engine::World::BuildScope scope(world);
    GameObject* o = world.CreateObject(s.name);
    o->tag = "Gun";
    WeaponModelOptions options;
    options.scoped = s.scoped;
    options.redDot = s.redDot;
    options.acog = s.acog;
    options.silencer = s.silencer;
    const WeaponModelNodes nodes = BuildWeaponModel(world, &o->transform(), s.model, options);

    Gun* g = o->AddComponent<Gun>();
    g->gunName = s.name;
    g->gunId = s.id;
    g->damage = s.damage;
    g->spread = s.spread;
    g->recoil = s.recoil;
    g->caliber = s.caliber;
    g->aimTime = s.aimTime;
    g->shootCooldown = s.shootCooldown;
    g->reloadTime = s.reloadTime;
    g->effectiveDistance = s.effectiveDistance;
    g->zoomingTimes = s.zoomingTimes;
    g->isAuto = s.isAuto;
    g->isMelee = s.isMelee;
    g->isGrenade = s.isGrenade;
    g->scoped = s.scoped;
    g->magSize = s.magSize;
    g->totalBullets = s.totalBullets;
    g->extraBurstBullets = s.extraBurstBullets;
    g->aimAnchor = nodes.aimAnchor;
    g->magazine = nodes.magazine;
    g->silencer = nodes.silencer;
    g->acogAimAnchor = nodes.acog;
    g->redDotAimAnchor = nodes.redDot;
    // The first weapon built for an id creates these trees in the world and later ones find them
    // again, so all guns of that id share them. Moving a bone through one gun would change the
    // hold of all.
    const PosedBoneTrees trees = PosedBoneTreesFor(world, s);
    g->wielderBodyPartsParent = trees.wielder;
    g->poseWielderBodyPartsParent = trees.menuPose;
    // A model may come without a muzzle node; `muzzleAnchor` then stays unset.
    if (nodes.muzzle) g->muzzleAnchor = nodes.muzzle->GetComponent<engine::SpriteRenderer>();
    g->muzzles = MuzzleFlashSprites();
    // The gun keeps its own copy of the template. When the name is not registered the prefab stays
    // empty, and registering it later does not reach guns already built.
    if (const engine::Template* t = world.FindTemplate(kBulletHoleTemplate)) g->bulletHolePrefab = *t;
    if (const engine::Template* t = world.FindTemplate(kFiringIconTemplate)) g->firingMapIconPrefab = *t;
    if (s.isGrenade) {
        g->explosionPrefab = MakeExplosionTemplate(s.explosionDamage);
        // Carried in the hand with its physics asleep; the throw wakes it.
        auto* body = o->AddComponent<engine::Rigidbody>();
        body->useGravity = false;
        body->isKinematic = true;
        body->mass = 1;
        body->drag = 0.1f;
        auto* box = o->AddComponent<engine::BoxCollider>();
        box->SetSize({0.08f, 0.1f, 0.08f});
        box->SetIsTrigger(true);
        // Never in the way of shots, and never a bullet hole.
        o->SetLayer(engine::Physics::IgnoreRaycastLayerIndex);
    }
    auto* sound = o->AddComponent<engine::AudioSource>();
    sound->clip = s.clip;
    sound->pitch = s.sound.pitch;
    sound->volume = s.sound.volume;
    // Keeps a weapon silent when it is spawned.
    sound->playOnAwake = false;
    return o;
}

}  // namespace

std::vector<engine::Template> MakeWeaponTemplates(const std::vector<WeaponSpec>& specs) {
    return MakeWeaponTemplates(IndexWeaponSpecs(specs));
}

std::vector<engine::Template> MakeWeaponTemplates(const std::vector<std::shared_ptr<const WeaponSpec>>& indexed) {
    std::vector<engine::Template> out(indexed.size());
    for (std::size_t i = 0; i < indexed.size(); ++i) {
        // A gap keeps a default template, so the positions after it still match their ids.
        if (!indexed[i]) continue;
        std::shared_ptr<const WeaponSpec> spec = indexed[i];
        // The lambda holds a shared pointer to the spec, not a reference into `indexed`, so the
        // template stays usable after the table is gone.
        out[i] = {spec->name, [spec](engine::World& world) { return BuildWeapon(world, *spec); }};
    }
    return out;
}

engine::Template MakeBulletHoleTemplate() {
    return {kBulletHoleTemplate, [](engine::World& world) {
                GameObject* hole = world.CreateObject("BulletHole");
                hole->transform().SetLocalScale({0.06f, 0.06f, 1});
                // The decal faces back out of the surface it marks.
                GameObject* mark = world.CreateObject("Mark", &hole->transform());
                mark->transform().SetLocalEulerAngles({0, 180, 0});
                auto* sprite = mark->AddComponent<engine::SpriteRenderer>();
                sprite->color = {0.05f, 0.05f, 0.05f, 0.9f};
                // Borrows the last of the muzzle flash sprites as the mark; `back()` requires that
                // list to have at least one entry.
                sprite->sprite = MuzzleFlashSprites().back();
                sprite->color = {0.08f, 0.07f, 0.06f, 1};
                // A long match would otherwise pile up thousands of them.
                hole->AddComponent<TimedDestruction>()->delay = 20;
                return hole;
            }};
}

engine::Template MakeFiringIconTemplate() {
    return {kFiringIconTemplate, [](engine::World& world) {
                GameObject* icon = world.CreateObject("FiringMapIcon");
                icon->SetLayer(kMapIconLayer);
                // A quarter turn about X lays the upright sprite flat, so that it can be seen from
                // above.
                icon->transform().SetLocalEulerAngles({90, 0, 0});
                auto* sprite = icon->AddComponent<engine::SpriteRenderer>();
                sprite->size = {2.6f, 2.6f};
                sprite->color = {1, 0.25f, 0.15f, 1};
                icon->AddComponent<DestroyTime>()->timer = 1.5f;
                return icon;
            }};
}

engine::Template MakeExplosionTemplate(float damage) {
    // `damage` is captured by value, so grenades with different specs carry different blasts
    // although their templates share one name.
    return {kExplosionTemplate, [damage](engine::World& world) {
                engine::World::BuildScope scope(world);
                GameObject* root = world.CreateObject("Explosion");
                namespace kit = engine::kit;
                // The visible parts and their growth sit on this child, while the damage, sound
                // and lifetime sit on the root.
                engine::GameObject* blast = world.CreateObject("Blast", &root->transform());
                engine::Transform* b = &blast->transform();
                // Fire glows on its own: unlit, so it stays bright in shadow.
                auto glow = [](engine::GameObject* part) {
                    // Relies on `kit::Part` having given the part a MeshRenderer; the result is
                    // not tested for null.
                    part->GetComponent<engine::MeshRenderer>()->material.unlit = true;
                };
                glow(kit::Part(world, b, "fireball", engine::PrimitiveType::Sphere, {0, 0.7f, 0}, {2.6f, 2.0f, 2.6f},
                               {1, 0.5f, 0.1f, 1}));
                glow(kit::Part(world, b, "core", engine::PrimitiveType::Sphere, {0.3f, 0.9f, -0.4f}, {1.6f, 1.5f, 1.6f},
                               {1, 0.85f, 0.4f, 1}));
                glow(kit::Part(world, b, "burst", engine::PrimitiveType::Sphere, {-0.6f, 0.5f, 0.3f},
                               {1.4f, 1.1f, 1.4f}, {1, 0.65f, 0.2f, 1}));
                // Smoke is not passed through `glow`, so it keeps its default shading and stays
                // dark against the fire.
                kit::Part(world, b, "smoke", engine::PrimitiveType::Sphere, {0, 2.0f, 0}, {2.4f, 1.5f, 2.4f},
                          {0.22f, 0.2f, 0.19f, 1});
                blast->AddComponent<BlastGrowth>();
                auto* e = root->AddComponent<Explosion>();
                e->damage = damage;
                auto* sound = root->AddComponent<engine::AudioSource>();
                sound->clip = engine::GeneratedSounds::Explosion();
                sound->playOnAwake = false;
                // The timer is on the root, so the fire and smoke below it go at the same moment
                // as the blast itself.
                root->AddComponent<DestroyTime>()->timer = 0.9f;
                return root;
            }};
}

}  // namespace kestrune
