/*
 * Draws the small icons of the loadout screen as flat shapes and photographs weapon models into
 * textures. Icon shapes use fractions of a square canvas, with y growing upwards, and a later
 * shape covers an earlier one. The public icon functions draw an icon on its first request and
 * keep it in a function static, so later calls share one texture. A weapon picture instead leaves
 * a model, a camera and a booth component in the world; the booth switches the camera on while the
 * display shows that camera's texture.
 */
#include "src/scenes/LoadoutPictures.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <memory>

#include "engine/render/Camera.h"
#include "engine/render/ModelKit.h"
#include "engine/render/ShapeCanvas.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Image.h"
#include "src/models/WeaponModels.h"
#include "src/weapons/SoldierWeaponsManager.h"

namespace kestrune {

namespace {

using engine::Color;

using engine::Vector2;

// The picture being drawn: shapes filled one after the other, each in its colour.
class Picture {
public:
    explicit Picture(int size) : canvas(size) {}
    void Disc(float cx, float cy, float r, Color c) { canvas.Fill(engine::ShapeCanvas::Disc({cx, cy}, r), c); }
    void Ring(float cx, float cy, float r, float width, Color c) {
        canvas.Fill(engine::ShapeCanvas::Ring({cx, cy}, r, width), c);
    }
    void Box(float x0, float y0, float x1, float y1, Color c) {
        canvas.Fill(engine::ShapeCanvas::Box({x0, y0}, {x1, y1}), c);
    }
    void Line(float x0, float y0, float x1, float y1, float width, Color c) {
        canvas.Fill(engine::ShapeCanvas::Line({x0, y0}, {x1, y1}, width), c);
    }
    void Polygon(std::initializer_list<Vector2> corners, Color c) {
        canvas.Fill(engine::ShapeCanvas::Polygon(corners), c);
    }
    // Call this last: it takes the finished texture out of the canvas and wraps it as a sprite.
    engine::Sprite Done() { return {canvas.Done()}; }

private:
    engine::ShapeCanvas canvas;
};

const Color metal{0.72f, 0.74f, 0.78f, 1};
const Color dark{0.18f, 0.19f, 0.21f, 1};
const Color red{0.92f, 0.2f, 0.18f, 1};
const Color amber{0.98f, 0.72f, 0.22f, 1};
const Color green{0.35f, 0.8f, 0.42f, 1};
const Color blue{0.35f, 0.6f, 0.95f, 1};

// Ids 1 to 5 have a drawing of their own; 0 and any other number fall to the empty rail. A new
// case here also needs a larger array and bound in AttachmentIcon, or it will never be reached.
engine::Sprite DrawAttachment(int id) {
    Picture c(128);
    switch (id) {
        case 1:  // a reflex sight: a window with its red dot
            c.Box(0.2f, 0.25f, 0.8f, 0.32f, dark);
            c.Ring(0.5f, 0.55f, 0.24f, 0.06f, dark);
            c.Disc(0.5f, 0.55f, 0.05f, red);
            break;
        case 2:  // a short magnified sight
            c.Box(0.18f, 0.42f, 0.82f, 0.6f, dark);
            c.Box(0.12f, 0.38f, 0.26f, 0.64f, dark);
            c.Box(0.74f, 0.38f, 0.88f, 0.64f, dark);
            // The blue glass exactly spans the left end block: 0.19 - 0.07 = 0.12 and 0.19 + 0.07
            // = 0.26.
            c.Disc(0.19f, 0.51f, 0.07f, blue);
            c.Box(0.4f, 0.3f, 0.6f, 0.42f, dark);
            break;
        case 3:  // the rifle scope's reticle
            c.Ring(0.5f, 0.5f, 0.36f, 0.07f, dark);
            c.Line(0.5f, 0.18f, 0.5f, 0.82f, 0.025f, dark);
            c.Line(0.18f, 0.5f, 0.82f, 0.5f, 0.025f, dark);
            c.Disc(0.5f, 0.5f, 0.03f, red);
            break;
        case 4:  // a suppressor
            c.Box(0.1f, 0.42f, 0.9f, 0.58f, dark);
            // The metal grooves must follow the dark body, which would otherwise paint over them.
            for (float x : {0.3f, 0.5f, 0.7f}) c.Line(x, 0.42f, x, 0.58f, 0.02f, metal);
            break;
        case 5:  // a long magazine
            // Leaning like a rifle's magazine.
            c.Polygon({{0.368f, 0.08f}, {0.608f, 0.08f}, {0.692f, 0.92f}, {0.452f, 0.92f}}, dark);
            c.Box(0.36f, 0.84f, 0.64f, 0.92f, amber);
            break;
        default:  // nothing fitted: an empty rail
            c.Box(0.15f, 0.45f, 0.85f, 0.55f, dark);
            // Seven teeth, starting at 0.2, 0.3 and so on up to 0.8; the last one ends at 0.85,
            // flush with the rail.
            for (float x = 0.2f; x < 0.85f; x += 0.1f) c.Box(x, 0.55f, x + 0.05f, 0.6f, dark);
            break;
    }
    return c.Done();
}

engine::Sprite DrawPerk(int id) {
    Picture c(128);
    // Id 0 and an unknown id both get the bar of the default case, but only id 0 gets the neutral
    // grey badge; an unknown id such as -1 keeps the bluish one.
    const Color badge = id == 0 ? Color{0.3f, 0.3f, 0.33f, 1} : Color{0.2f, 0.23f, 0.3f, 1};
    c.Disc(0.5f, 0.5f, 0.46f, badge);
    c.Ring(0.5f, 0.5f, 0.44f, 0.03f, amber);
    switch (id) {
        case 1:  // a magazine with a speed arrow
            c.Box(0.42f, 0.25f, 0.58f, 0.68f, metal);
            c.Line(0.22f, 0.75f, 0.78f, 0.75f, 0.05f, amber);
            // Both strokes of the arrow head end at (0.78, 0.75), the right end of the shaft, so
            // moving the shaft means moving them too.
            c.Line(0.66f, 0.83f, 0.78f, 0.75f, 0.05f, amber);
            c.Line(0.66f, 0.67f, 0.78f, 0.75f, 0.05f, amber);
            break;
        case 2:  // a shield
            c.Polygon({{0.5f, 0.18f}, {0.75f, 0.5f}, {0.75f, 0.78f}, {0.25f, 0.78f}, {0.25f, 0.5f}}, metal);
            break;
        case 3:  // a steady crosshair
            c.Ring(0.5f, 0.5f, 0.22f, 0.05f, metal);
            c.Line(0.5f, 0.2f, 0.5f, 0.8f, 0.04f, metal);
            c.Line(0.2f, 0.5f, 0.8f, 0.5f, 0.04f, metal);
            break;
        case 4:  // running chevrons
            // Each chevron is two strokes meeting at x + 0.18, so the tips lie at 0.48 and 0.68
            // and both point right.
            for (float x : {0.3f, 0.5f}) {
                c.Line(x, 0.28f, x + 0.18f, 0.5f, 0.07f, green);
                c.Line(x, 0.72f, x + 0.18f, 0.5f, 0.07f, green);
            }
            break;
        case 5:  // a heavy round
            c.Box(0.4f, 0.22f, 0.6f, 0.56f, amber);
            c.Disc(0.5f, 0.62f, 0.1f, amber);
            // The dark rim comes last so that it covers the lower edge of the amber case.
            c.Box(0.38f, 0.2f, 0.62f, 0.26f, dark);
            break;
        case 6:  // a grenade with a plus
            c.Disc(0.46f, 0.42f, 0.2f, green);
            c.Box(0.41f, 0.6f, 0.51f, 0.68f, metal);
            c.Line(0.7f, 0.62f, 0.7f, 0.84f, 0.05f, amber);
            c.Line(0.59f, 0.73f, 0.81f, 0.73f, 0.05f, amber);
            break;
        case 7:  // a heart
            c.Disc(0.4f, 0.56f, 0.13f, red);
            c.Disc(0.6f, 0.56f, 0.13f, red);
            c.Polygon({{0.5f, 0.22f}, {0.804f, 0.6f}, {0.196f, 0.6f}}, red);
            break;
        case 8:  // two rounds side by side
            // Each round is 0.14 wide, covering 0.31 to 0.45 and 0.55 to 0.69, which leaves a gap
            // of 0.1 between them. The disc has the same half width as the case and rounds off its
            // top.
            for (float x : {0.38f, 0.62f}) {
                c.Box(x - 0.07f, 0.24f, x + 0.07f, 0.58f, amber);
                c.Disc(x, 0.6f, 0.07f, amber);
            }
            break;
        default:  // no perk: an empty badge with a bar
            c.Line(0.3f, 0.5f, 0.7f, 0.5f, 0.07f, metal);
            break;
    }
    return c.Done();
}

// The shackle is a full ring drawn first; the body then hides everything of it below y = 0.6,
// leaving only the arch. The keyhole has to come after the body.
engine::Sprite DrawLock() {
    Picture c(64);
    c.Ring(0.5f, 0.62f, 0.18f, 0.08f, metal);
    c.Box(0.25f, 0.15f, 0.75f, 0.6f, amber);
    c.Disc(0.5f, 0.42f, 0.06f, dark);
    c.Box(0.47f, 0.24f, 0.53f, 0.42f, dark);
    return c.Done();
}

// Follows its display: draws only while its picture is the one shown.
struct PictureBooth final : engine::Component {
    engine::Ref<engine::Camera> camera;
    engine::Ref<engine::Image> display;
    // The same texture object that the camera draws into and the sprite carries; the comparison
    // below is by identity, not by content.
    std::shared_ptr<engine::Texture> texture;
    void LateUpdate() override {
        // A display that is gone, inactive or showing another weapon's picture counts as not
        // shown, so at most the cameras of visible pictures run.
        const bool shown = display && display->isActiveAndEnabled() && display->sprite.texture == texture;
        // The camera is touched only when its state has to change, not on every frame.
        if (camera && camera->enabled() != shown) camera->SetEnabled(shown);
    }
};

}  // namespace

engine::Sprite AttachmentIcon(int attachmentId) {
    static std::array<engine::Sprite, 6> icons;
    // Fallback drawings are not kept: each call with an unknown id makes a new texture, so callers
    // should not ask for one every frame.
    if (attachmentId < 0 || attachmentId >= 6) return DrawAttachment(0);
    auto& icon = icons[static_cast<std::size_t>(attachmentId)];
    // An entry without a texture has not been drawn yet, so each icon is made only when first
    // wanted.
    if (!icon.texture) icon = DrawAttachment(attachmentId);
    return icon;
}

engine::Sprite PerkIcon(int perkId) {
    static std::array<engine::Sprite, 9> icons;
    // -1 selects the default case of DrawPerk without the grey badge reserved for id 0.
    if (perkId < 0 || perkId >= 9) return DrawPerk(-1);
    auto& icon = icons[static_cast<std::size_t>(perkId)];
    if (!icon.texture) icon = DrawPerk(perkId);
    return icon;
}

engine::Sprite LockIcon() {
    static const engine::Sprite icon = DrawLock();
    return icon;
}

// The returned sprite shares ownership of the texture, while the model, camera and booth belong to
// the world. The sprite can be handed out at once, before anything has been drawn into it.
engine::Sprite WeaponPicture(engine::World& world, const WeaponSpec& weapon, engine::Ref<engine::Image> display,
                             int slot) {
    // Far below the screen's own view and apart from each other, so no camera sees two models.
    const engine::Vector3 place{static_cast<float>(slot) * 20.0f, -500.0f, 0};
    engine::GameObject* root = engine::kit::Node(world, nullptr, "WeaponPicture", place);
    WeaponModelOptions options;
    options.scoped = weapon.scoped;
    BuildWeaponModel(world, &root->transform(), weapon.model, options);

    auto texture = std::make_shared<engine::RenderTexture>(512, 256);
    // The floor of 0.3 keeps the camera from moving too close to a very short weapon or one with
    // no length set.
    const float length = std::max(0.3f, weapon.model.length);
    // The distance grows with the weapon so that long and short ones both fit the frame. A length
    // of 0.9 puts the camera 0.9 * 1.55 + 0.35 = 1.745 units to the side, turned back towards the
    // model, and 0.305 units along it.
    engine::GameObject* eye = engine::kit::Node(world, &root->transform(), "PictureCamera",
                                                {length * 1.55f + 0.35f, 0.02f, length * 0.45f - 0.1f}, {0, -90, 0});
    auto* camera = eye->AddComponent<engine::Camera>();
    camera->fieldOfView = 30;
    camera->nearClipPlane = 0.05f;
    // Models of neighbouring slots stand 20 units apart, so a far plane of 10 leaves the next one
    // out of the picture.
    camera->farClipPlane = 10;
    camera->depth = -20;
    camera->clearFlags = engine::CameraClearFlags::SolidColor;
    camera->backgroundColor = {0.5f, 0.55f, 0.6f, 1};
    camera->targetTexture = texture;
    // Starts switched off; the booth enables it once the display really shows this texture.
    camera->SetEnabled(false);
    auto* booth = root->AddComponent<PictureBooth>();
    booth->camera = camera;
    booth->display = std::move(display);
    booth->texture = texture;
    return {texture};
}

}  // namespace kestrune
