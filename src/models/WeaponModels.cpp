/*
 * Assembles weapon models from primitive shapes under a parent transform, and paints muzzle flash
 * and scope view sprites pixel by pixel. BuildWeaponModel chooses by the kind string: knife and
 * grenade are put together on the spot, and other kinds go to Firearm, which calls small helpers
 * for magazine, sights, silencer and muzzle and records the nodes they return. The models share
 * one frame, with the grip near the origin, the barrel along +Z and +Y up. Muzzle flashes take
 * their sprite from a set painted on first use and then kept. BuildRifleModel stands apart, with
 * fixed sizes and no spec.
 */
#include "src/models/WeaponModels.h"

#include "engine/render/ModelKit.h"

namespace kestrune {

using engine::Color;
using engine::PrimitiveType;
namespace kit = engine::kit;

// A fixed rifle placed by literal offsets. Magazine, aim anchor and muzzle are nodes of their own,
// so they can be located or moved apart from the meshes; the muzzle sits at z 0.7, just past the
// barrel's end at 0.68. Its magazine gets no Magazine component, unlike those from MagazineNode.
engine::GameObject* BuildRifleModel(engine::World& w, engine::Transform* parent) {
    const Color metal{0.16f, 0.16f, 0.17f, 1}, wood{0.45f, 0.28f, 0.15f, 1}, steel{0.3f, 0.3f, 0.32f, 1};
    engine::GameObject* rifle = kit::Node(w, parent, "Rifle");
    engine::Transform* t = &rifle->transform();
    kit::Part(w, t, "receiver", PrimitiveType::Box, {0, 0.05f, 0.08f}, {0.06f, 0.09f, 0.4f}, metal);
    kit::Strut(w, t, "barrel", PrimitiveType::Cylinder, {0, 0.07f, 0.26f}, {0, 0.07f, 0.68f}, 0.028f, steel);
    kit::Part(w, t, "handguard", PrimitiveType::Box, {0, 0.06f, 0.34f}, {0.065f, 0.07f, 0.2f}, wood);
    kit::Part(w, t, "stock", PrimitiveType::Box, {0, 0.025f, -0.24f}, {0.05f, 0.1f, 0.26f}, wood, {-6, 0, 0});
    kit::Part(w, t, "grip", PrimitiveType::Box, {0, -0.03f, 0}, {0.04f, 0.1f, 0.05f}, wood, {15, 0, 0});
    kit::Part(w, t, "sight", PrimitiveType::Box, {0, 0.11f, 0.02f}, {0.02f, 0.03f, 0.06f}, metal);
    kit::Part(w, t, "frontSight", PrimitiveType::Box, {0, 0.105f, 0.6f}, {0.012f, 0.04f, 0.015f}, metal);
    engine::GameObject* mag = kit::Node(w, t, "magazine", {0, -0.04f, 0.14f}, {12, 0, 0});
    kit::Part(w, &mag->transform(), "magazineMesh", PrimitiveType::Box, {0, -0.07f, 0}, {0.04f, 0.17f, 0.075f}, metal);
    kit::Node(w, t, "aimAnchor", {0, 0.13f, -0.08f});
    kit::Node(w, t, "muzzle", {0, 0.07f, 0.7f});
    return rifle;
}

}  // namespace kestrune

#include <cmath>

#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"

namespace kestrune {

namespace {

using engine::GameObject;
using engine::Transform;
using engine::Vector3;

// The first three repeat the local colours of BuildRifleModel, so a change here needs the same
// change there if the models are to match.
const Color kMetal{0.16f, 0.16f, 0.17f, 1}, kSteel{0.3f, 0.3f, 0.32f, 1}, kWood{0.45f, 0.28f, 0.15f, 1};
const Color kGlass{0.1f, 0.25f, 0.35f, 1}, kRed{1, 0.1f, 0.1f, 1};

// The node is the pivot at the top of the magazine and the meshes hang below it, so moving or
// hiding the node takes them all along. The body's centre is 0.45 of its length down, which leaves
// a little of it inside the gun: a length of 0.2 runs from 0.01 above the pivot to 0.19 below.
GameObject* MagazineNode(engine::World& w, Transform* t, Vector3 at, float length, bool curved, Color colour,
                         float width = 0.04f) {
    GameObject* mag = kit::Node(w, t, "magazine", at, {curved ? 18.0f : 6.0f, 0, 0});
    mag->AddComponent<kestrune::Magazine>();
    kit::Part(w, &mag->transform(), "magazineMesh", PrimitiveType::Box, {0, -length * 0.45f, 0},
              {width, length, 0.075f}, colour);
    // The bend is a short second box at the lower end, tilted 25 degrees on top of the node's own
    // 18.
    if (curved)
        kit::Part(w, &mag->transform(), "magazineCurve", PrimitiveType::Box, {0, -length * 0.95f, 0.025f},
                  {width, length * 0.25f, 0.075f}, colour, {25, 0, 0});
    return mag;
}

// The weapon's own iron sight: the eye point, with the rear sight as its model.
GameObject* IronSight(engine::World& w, Transform* t, float height, float z) {
    // The eye point lies 0.22 behind the rear sight, and its height is the line of sight. The ears
    // leave a gap of 0.011; a 0.012 wide front post 0.92 from the eye looks about 0.003 wide at
    // the notch, so it fits between them with room to spare.
    GameObject* anchor = kit::Node(w, t, "aimAnchor", {0, height, z});
    // A notch: two ears left and right of the line of sight, the front post seen between them.
    kit::Part(w, &anchor->transform(), "rearSightLeft", PrimitiveType::Box, {-0.008f, -0.007f, 0.22f},
              {0.005f, 0.009f, 0.008f}, kMetal);
    kit::Part(w, &anchor->transform(), "rearSightRight", PrimitiveType::Box, {0.008f, -0.007f, 0.22f},
              {0.005f, 0.009f, 0.008f}, kMetal);
    kit::Part(w, &anchor->transform(), "rearSightBase", PrimitiveType::Box, {0, -0.013f, 0.22f},
              {0.021f, 0.004f, 0.01f}, kMetal);
    return anchor;
}

// The returned node is the eye point, and the tube begins 0.08 ahead of it so the eye stays
// outside the mesh. The caller's name tells a main scope from an add-on one, which hang under the
// same model.
GameObject* Scope(engine::World& w, Transform* t, const char* name, float height, float z, float length,
                  float thickness) {
    GameObject* anchor = kit::Node(w, t, name, {0, height, z});
    Transform* a = &anchor->transform();
    kit::Strut(w, a, "tube", PrimitiveType::Cylinder, {0, 0, 0.08f}, {0, 0, 0.08f + length}, thickness, kMetal);
    // The cylinder is flat along its own Y axis, so it is turned 90 degrees about X to face along
    // the tube.
    kit::Part(w, a, "lens", PrimitiveType::Cylinder, {0, 0, 0.08f + length},
              {thickness * 1.1f, 0.01f, thickness * 1.1f}, kGlass, {90, 0, 0});
    kit::Part(w, a, "mount", PrimitiveType::Box, {0, -thickness * 0.7f, 0.08f + length * 0.5f},
              {0.025f, thickness * 0.6f, length * 0.5f}, kMetal);
    return anchor;
}

GameObject* RedDot(engine::World& w, Transform* t, float height, float z) {
    GameObject* anchor = kit::Node(w, t, "redDotAimAnchor", {0, height, z});
    Transform* a = &anchor->transform();
    kit::Part(w, a, "housing", PrimitiveType::Box, {0, -0.03f, 0.16f}, {0.045f, 0.02f, 0.07f}, kMetal);
    kit::Part(w, a, "window", PrimitiveType::Box, {0.02f, 0, 0.18f}, {0.006f, 0.04f, 0.02f}, kMetal);
    kit::Part(w, a, "window2", PrimitiveType::Box, {-0.02f, 0, 0.18f}, {0.006f, 0.04f, 0.02f}, kMetal);
    kit::Part(w, a, "dot", PrimitiveType::Sphere, {0, 0, 0.19f}, {0.004f, 0.004f, 0.002f}, kRed);
    return anchor;
}

// The can starts at the given muzzle point and reaches 0.3 forward. The muzzle node is not moved
// for it.
GameObject* Silencer(engine::World& w, Transform* t, Vector3 muzzle, float thickness) {
    GameObject* s = kit::Node(w, t, "silencer", muzzle);
    kit::Strut(w, &s->transform(), "can", PrimitiveType::Cylinder, {0, 0, 0}, {0, 0, 0.3f}, thickness, kMetal);
    return s;
}

// Returns the flash node, whose parent is the "muzzle" node at the barrel's end. The flash centre
// lies 0.4 of its size ahead: 0.112 for a size of 0.28.
GameObject* Muzzle(engine::World& w, Transform* t, Vector3 at, float flashSize) {
    GameObject* muzzle = kit::Node(w, t, "muzzle", at);
    GameObject* flash = kit::Node(w, &muzzle->transform(), "muzzleFlash", {0, 0, flashSize * 0.4f});
    auto* sprite = flash->AddComponent<engine::SpriteRenderer>();
    sprite->sprite = MuzzleFlashSprites().front();
    sprite->size = {flashSize, flashSize};
    sprite->color = {1, 0.85f, 0.45f, 1};
    sprite->billboard = true;
    // Built hidden; it shows once other code enables the renderer.
    sprite->SetEnabled(false);
    return flash;
}

// Adds the parts under t and fills the matching fields of n; a field whose part is not built keeps
// the value it came in with. A kind that matches none of the tests below gets the plain rifle
// shape.
void Firearm(engine::World& w, Transform* t, const WeaponModelSpec& s, const WeaponModelOptions& o,
             WeaponModelNodes& n) {
    const Color furniture = s.woodFurniture ? kWood : s.body;
    const bool pistol = s.kind == "pistol";
    const bool shotgun = s.kind == "shotgun";
    const bool sniper = s.kind == "sniper";
    const bool mounted = s.kind == "mounted";
    const float L = s.length;
    // With length 0.9 and barrel 0.4 this is 0.5: the receiver runs from -0.11 to 0.49, the
    // handguard ends at 0.5, and the barrel starts at 0.45 so the pieces overlap without a gap.
    const float front = L - s.barrel;  // end of the receiver and handguard
    // Defaults for a rifle. The kind branches change them before the sights and muzzle are placed,
    // so those calls must stay after the branches.
    float sightHeight = 0.13f;
    float barrelY = 0.07f, barrelThickness = 0.028f;

    // A pistol is finished here and returns, so the stock, scope and acog settings and the curved
    // magazine flag have no effect on it. The 0.03 taken off each z shifts the slide back over the
    // grip.
    if (pistol) {
        barrelY = 0.055f;
        sightHeight = 0.085f;
        kit::Part(w, t, "slide", PrimitiveType::Box, {0, 0.055f, L * 0.45f - 0.03f}, {0.03f, 0.035f, L}, s.body);
        kit::Part(w, t, "frame", PrimitiveType::Box, {0, 0.03f, L * 0.4f - 0.03f}, {0.028f, 0.02f, L * 0.85f}, kMetal);
        kit::Part(w, t, "grip", PrimitiveType::Box, {0, -0.03f, -0.02f}, {0.032f, 0.11f, 0.045f}, furniture,
                  {15, 0, 0});
        kit::Part(w, t, "triggerGuard", PrimitiveType::Box, {0, 0.0f, 0.04f}, {0.01f, 0.025f, 0.04f}, kMetal);
        n.magazine = MagazineNode(w, t, {0, 0.01f, -0.02f}, s.magazine, false, kMetal, 0.026f);
        n.aimAnchor = IronSight(w, t, sightHeight, -0.1f);
        kit::Part(w, t, "frontSight", PrimitiveType::Box, {0, 0.08f, L * 0.9f - 0.03f}, {0.006f, 0.012f, 0.008f},
                  kMetal);
        n.muzzle = Muzzle(w, t, {0, barrelY, L - 0.03f}, 0.16f);
        if (o.silencer) n.silencer = Silencer(w, t, {0, barrelY, L - 0.03f}, 0.035f);
        if (o.redDot) n.redDot = RedDot(w, t, sightHeight + 0.02f, -0.12f);
        return;
    }

    if (mounted) barrelThickness = 0.06f;
    if (shotgun) barrelThickness = 0.024f;
    if (sniper) barrelThickness = 0.032f;
    kit::Part(w, t, "receiver", PrimitiveType::Box, {0, 0.05f, front * 0.5f - 0.06f},
              {mounted ? 0.14f : 0.06f, mounted ? 0.14f : 0.09f, front + 0.1f}, s.body);
    if (shotgun) {
        // Over-and-under barrels.
        kit::Strut(w, t, "barrelLow", PrimitiveType::Cylinder, {0, 0.055f, front}, {0, 0.055f, L}, barrelThickness,
                   kSteel);
        kit::Strut(w, t, "barrelHigh", PrimitiveType::Cylinder, {0, 0.08f, front}, {0, 0.08f, L}, barrelThickness,
                   kSteel);
        kit::Part(w, t, "rib", PrimitiveType::Box, {0, 0.095f, (front + L) * 0.5f}, {0.01f, 0.006f, L - front}, kMetal);
        // Muzzle, flash and silencer follow the upper barrel, and the sight line drops from 0.13
        // to 0.11.
        barrelY = 0.08f;
        sightHeight = 0.11f;
    } else {
        kit::Strut(w, t, "barrel", PrimitiveType::Cylinder, {0, barrelY, front - 0.05f}, {0, barrelY, L},
                   barrelThickness, kSteel);
    }
    kit::Part(w, t, "handguard", PrimitiveType::Box, {0, 0.06f, front - 0.12f}, {0.065f, 0.07f, 0.24f}, furniture);
    if (s.stock)
        kit::Part(w, t, "stock", PrimitiveType::Box, {0, 0.025f, -0.22f}, {0.05f, 0.11f, 0.28f}, furniture, {-6, 0, 0});
    kit::Part(w, t, "grip", PrimitiveType::Box, {0, -0.03f, 0}, {0.04f, 0.1f, 0.05f}, furniture, {15, 0, 0});
    if (mounted) {
        kit::Part(w, t, "handleLeft", PrimitiveType::Box, {-0.08f, 0.02f, -0.15f}, {0.03f, 0.12f, 0.03f}, kMetal);
        kit::Part(w, t, "handleRight", PrimitiveType::Box, {0.08f, 0.02f, -0.15f}, {0.03f, 0.12f, 0.03f}, kMetal);
        kit::Part(w, t, "ammoBox", PrimitiveType::Box, {-0.12f, 0, 0.1f}, {0.1f, 0.12f, 0.18f}, {0.25f, 0.3f, 0.2f, 1});
        sightHeight = 0.17f;
    }
    // A shotgun gets a stub of 0.05 near the grip whatever length the spec gives. A mounted gun
    // has its ammo box instead, so n.magazine is left unset.
    const float magZ = shotgun ? 0.02f : 0.14f;
    if (!mounted)
        n.magazine = MagazineNode(w, t, {0, 0.0f, magZ}, shotgun ? 0.05f : s.magazine, s.curvedMagazine, kMetal);

    // With a scope as the main sight no iron sights are made, so no front post stands in its view.
    if (sniper || o.scoped) {
        n.aimAnchor = Scope(w, t, "aimAnchor", sightHeight + 0.03f, -0.14f, 0.3f, 0.045f);
    } else {
        n.aimAnchor = IronSight(w, t, sightHeight, -0.12f);
        kit::Part(w, t, "frontSight", PrimitiveType::Box, {0, sightHeight - 0.015f, L - 0.1f}, {0.012f, 0.04f, 0.015f},
                  kMetal);
    }
    // Add-on sights get eye points of their own and leave n.aimAnchor as it is. Both use the same
    // spot, 0.035 above the main sight line.
    if (o.redDot) n.redDot = RedDot(w, t, sightHeight + 0.035f, -0.14f);
    if (o.acog) n.acog = Scope(w, t, "acogAimAnchor", sightHeight + 0.035f, -0.14f, 0.14f, 0.04f);
    const Vector3 muzzleAt{0, barrelY, L};
    n.muzzle = Muzzle(w, t, muzzleAt, mounted ? 0.5f : shotgun ? 0.35f : 0.28f);
    // Scaled from the barrel so that the can encloses it: 0.028 gives about 0.045, a sniper's
    // 0.032 about 0.051.
    if (o.silencer) n.silencer = Silencer(w, t, muzzleAt, barrelThickness * 1.6f);
}

}  // namespace

// The result's nodes belong to a new "Model" object under parent. Knife and grenade return early
// with just root and aimAnchor set, and ignore the options, so callers must expect the other
// fields to be unset.
WeaponModelNodes BuildWeaponModel(engine::World& w, Transform* parent, const WeaponModelSpec& s,
                                  const WeaponModelOptions& o) {
    WeaponModelNodes n;
    n.root = kit::Node(w, parent, "Model");
    Transform* t = &n.root->transform();
    if (s.kind == "knife") {
        kit::Part(w, t, "handle", PrimitiveType::Box, {0, 0, 0}, {0.03f, 0.035f, 0.12f}, {0.1f, 0.1f, 0.1f, 1});
        kit::Part(w, t, "guard", PrimitiveType::Box, {0, 0, 0.065f}, {0.02f, 0.07f, 0.01f}, kMetal);
        // The blade's centre is fixed, so its length grows both ways: 0.18 runs from the guard at
        // 0.07 to 0.25, and a longer blade also reaches back into the handle.
        kit::Part(w, t, "blade", PrimitiveType::Wedge, {0, 0.005f, 0.16f}, {0.008f, 0.035f, s.length}, kSteel);
        n.aimAnchor = kit::Node(w, t, "aimAnchor", {0, 0.05f, -0.1f});
        return n;
    }
    if (s.kind == "grenade") {
        // Held out in the fingers ahead of the grip point, where the fist does not hide it.
        const Vector3 g{0, 0.02f, 0.07f};
        kit::Part(w, t, "body", PrimitiveType::Sphere, g, {0.07f, 0.09f, 0.07f}, {0.25f, 0.32f, 0.2f, 1});
        kit::Part(w, t, "fuse", PrimitiveType::Cylinder, g + Vector3{0, 0.055f, 0}, {0.025f, 0.025f, 0.025f}, kSteel);
        kit::Part(w, t, "lever", PrimitiveType::Box, g + Vector3{0.02f, 0.035f, 0}, {0.008f, 0.06f, 0.018f}, kSteel,
                  {0, 0, -15});
        kit::Part(w, t, "pin", PrimitiveType::Cylinder, g + Vector3{-0.025f, 0.055f, 0}, {0.025f, 0.004f, 0.025f},
                  kSteel, {0, 0, 90});
        n.aimAnchor = kit::Node(w, t, "aimAnchor", {0, 0.05f, -0.1f});
        return n;
    }
    Firearm(w, t, s, o, n);
    return n;
}

// Three variants, painted on the first call and kept for the life of the program. The reference
// stays valid, and the list is not empty, which the front() call in Muzzle relies on.
const std::vector<engine::Sprite>& MuzzleFlashSprites() {
    static const std::vector<engine::Sprite> sprites = [] {
        std::vector<engine::Sprite> out;
        for (int variant = 0; variant < 3; ++variant) {
            auto tex = std::make_shared<engine::Texture>();
            const int size = 64;
            tex->width = tex->height = size;
            tex->rgba.assign(static_cast<std::size_t>(size * size * 4), 0);
            // Gives 5, 7 and 9 spikes. The number must be whole, or the pattern would show a seam
            // where atan2 jumps from pi to -pi.
            const int spikes = 5 + variant * 2;
            const float twist = 0.4f * static_cast<float>(variant);
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    // Maps pixel centres to -1..1. With an even size no pixel falls exactly on the
                    // centre.
                    const float dx = (static_cast<float>(x) + 0.5f) / size * 2 - 1;
                    const float dy = (static_cast<float>(y) + 0.5f) / size * 2 - 1;
                    const float r = std::sqrt(dx * dx + dy * dy);
                    const float a = std::atan2(dy, dx) * static_cast<float>(spikes) + twist;
                    // A bright core with spikes that thin out toward the rim.
                    const float reach = 0.35f + 0.6f * std::pow(std::fabs(std::cos(a * 0.5f)), 6.0f);
                    // The reach goes from 0.35 between spikes to 0.95 along one, so the flash
                    // fades out before the middle of each texture edge and the divisor is never
                    // zero. At r 0.475 along a spike v is 0.5, raised to 0.8 by the next line;
                    // between spikes it is 0.
                    float v = std::fmax(0.0f, 1 - r / reach);
                    v = std::fmin(1.0f, v * 1.6f);
                    const std::size_t i = static_cast<std::size_t>((y * size + x) * 4);
                    tex->rgba[i] = 255;
                    // Colour runs from orange at the rim to pale yellow in the core, while alpha
                    // carries the shape. As v is at most 1, the sums stay within a byte.
                    tex->rgba[i + 1] = static_cast<std::uint8_t>(200 + 55 * v);
                    tex->rgba[i + 2] = static_cast<std::uint8_t>(120 * v * v);
                    tex->rgba[i + 3] = static_cast<std::uint8_t>(255 * v);
                }
            out.push_back({tex});
        }
        return out;
    }();
    return sprites;
}

// Paints a new texture on each call, so keep the result rather than asking every frame. Pass the
// aspect of the picture it will cover, so that the lens stays round.
engine::Sprite ScopeOverlaySprite(float aspect) {
    // Bounds the width to 90..1440 pixels; zero or a negative aspect becomes 0.25, and a NaN
    // becomes 4, because fmin returns its other argument.
    aspect = std::fmax(0.25f, std::fmin(aspect, 4.0f));
    auto tex = std::make_shared<engine::Texture>();
    tex->height = 360;
    tex->width = static_cast<int>(360 * aspect);
    tex->rgba.assign(static_cast<std::size_t>(tex->width * tex->height * 4), 0);
    const float cx = tex->width * 0.5f, cy = tex->height * 0.5f, r = tex->height * 0.46f;
    for (int y = 0; y < tex->height; ++y)
        for (int x = 0; x < tex->width; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - cx, dy = static_cast<float>(y) + 0.5f - cy;
            const float d = std::sqrt(dx * dx + dy * dy);
            // Dark outside the lens, a soft rim, and a thin cross with a gap at its centre.
            float a = std::fmin(1.0f, std::fmax(0.0f, (d - r) / 3.0f + 1.0f));
            // The limit of 0.8 marks two pixel rows or columns when the size is even, at offsets
            // of -0.5 and 0.5, and one when it is odd.
            const bool cross = (std::fabs(dx) < 0.8f || std::fabs(dy) < 0.8f) && d > 6 && d < r;
            // A thicker bar on one arm of the cross, on the side of row 0, from about 58 pixels
            // off centre out to the rim.
            const bool post = std::fabs(dx) < 2.5f && dy < -r * 0.35f && d < r;
            if (cross || post) a = 1;
            const std::size_t i = static_cast<std::size_t>((y * tex->width + x) * 4);
            // Red, green and blue keep the zeros from assign, so the overlay is black and alpha
            // alone draws it.
            tex->rgba[i + 3] = static_cast<std::uint8_t>(255 * a);
        }
    return {tex};
}

}  // namespace kestrune
