/*
 * Draws small scenes through a real OpenGL window and judges them by the pixels read back. The
 * fixture opens one window for its whole suite, while each test gets a world of its own, with the
 * renderer attached in SetUp and its device taken away in TearDown. A test fills the world with
 * cameras, boxes, labels or an overlay painter, calls Frame to step the world and copy the
 * picture, then checks single pixels or counts those near a colour. Some pictures show a frame
 * late, which is why several tests draw two frames before they look. The tests after the fixture
 * do without its window: one runs in a process of its own, one only feeds keys, and one opens
 * windows itself.
 */
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Painter2D.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextMesh.h"
#include "engine/render/Window.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIBuilders.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>

using namespace engine;

namespace {

// One pixel read back, its channels running from 0 to 255; alpha is not kept.
struct Pixel {
    int r, g, b;
    // Compares channel by channel after scaling the colour to bytes, cutting off the fraction:
    // 0.85 becomes 216, so the default tolerance takes 204 to 228. One channel out of range is
    // enough to fail, and alpha plays no part.
    bool Near(Color c, int tolerance = 12) const {
        return std::abs(r - int(c.r * 255)) <= tolerance && std::abs(g - int(c.g * 255)) <= tolerance &&
               std::abs(b - int(c.b * 255)) <= tolerance;
    }
    // The plain sum of the channels, from 0 to 765; the margins in the shadow tests are in this
    // unit.
    int brightness() const { return r + g + b; }
};

// A small overlay that paints whatever the test asks for.
class TestOverlay final : public WorldSystem, public Overlay2D {
public:
    explicit TestOverlay(World&) {}
    SystemOrder order() const override { return SystemOrder::ProgramOverlay; }
    // The painters that tests set mostly capture locals of the test body by reference, so no frame
    // may be drawn after that body has ended. Left empty, it paints nothing; calling an empty
    // std::function would throw.
    std::function<void(Painter2D&)> paint;
    void Paint(Painter2D& p) override {
        if (paint) paint(p);
    }
};

class GlRenderer : public testing::Test {
protected:
    // Opens the shared window once. A failed open is no error here: it leaves the window null and
    // the reason in openError, and SetUp turns that into a skip for each test.
    static void SetUpTestSuite() {
        // Without a display and without a driver named, SDL would quietly pick another one.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        WindowOptions o;
        o.width = 320;
        o.height = 240;
        o.vsync = false;
        // Released from its unique_ptr into a plain static pointer, so TearDownTestSuite has to
        // delete it.
        window = Window::Open(o, openError).release();
    }
    static void TearDownTestSuite() {
        delete window;
        window = nullptr;
    }
    void SetUp() override {
        if (!window) GTEST_SKIP() << "no OpenGL 3.3 window here: " << openError;
        // Screen is static state shared by the whole process, so the size is taken from the window
        // again before each test rather than left as an earlier one set it.
        Screen::SetSize(window->drawableWidth(), window->drawableHeight());
        AttachRenderer(world, *window);
        renderer = &world.Service<Renderer>();
        // Fog would tint distant surfaces, and the tests compare colours closely.
        renderer->settings.fog = false;
    }
    // Runs even when SetUp skipped, and the renderer is still null then. Otherwise the device goes
    // here, while the window and its context are still open.
    void TearDown() override {
        if (renderer) renderer->SetDevice(nullptr);
    }

    // Clears to the plain background colour, so a pixel of that colour means that nothing was
    // drawn there. Where two cameras draw to the window, the one with the greater depth decides
    // the final picture.
    Camera* AddCamera(Vector3 at, Vector3 euler, float depth = 0) {
        auto* c = world.CreateObject("camera")->AddComponent<Camera>();
        c->transform().SetPosition(at);
        c->transform().SetEulerAngles(euler);
        c->depth = depth;
        c->clearFlags = CameraClearFlags::SolidColor;
        c->backgroundColor = background;
        return c;
    }
    // The primitive has sides of length 1, so the scale is the size in world units. An unlit box
    // keeps its exact colour on every face, which lets a test look for that colour.
    GameObject* AddBox(Vector3 at, Vector3 size, Color c, bool unlit) {
        GameObject* g = world.CreateObject("box");
        g->transform().SetPosition(at);
        g->transform().SetLocalScale(size);
        g->AddComponent<MeshRenderer>(Mesh::Primitive(PrimitiveType::Box), c)->material.unlit = unlit;
        return g;
    }
    // Steps the world by one frame and copies the picture into pixels, setting width and height
    // with it. The ASSERT leaves only this helper: after a failed read the calling test goes on
    // with the pixels it had.
    void Frame() {
        world.Step(1.0f / 60);
        ASSERT_TRUE(window->ReadPixels(pixels, width, height));
    }
    // Rows start at the bottom of the picture and a pixel takes four bytes: with a width of 320,
    // (10, 2) begins at byte (2 * 320 + 10) * 4 = 2600. Nothing is checked here, so the
    // coordinates must lie inside the picture.
    Pixel At(int x, int y) const {
        const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
        return {p[0], p[1], p[2]};
    }
    // Edges are cut to whole pixels and the upper ones are left out. Pixels outside the picture
    // are skipped, so a rectangle may reach past the window. The wide default tolerance also
    // counts the blended edges of glyphs.
    int CountNear(Rect r, Color c, int tolerance = 40) const {
        int n = 0;
        for (int y = int(r.y); y < int(r.yMax()); ++y)
            for (int x = int(r.x); x < int(r.xMax()); ++x)
                if (x >= 0 && y >= 0 && x < width && y < height && At(x, y).Near(c, tolerance)) ++n;
        return n;
    }

    // Belongs to the suite, not to a test; null before the suite starts, after it ends and when no
    // window could be opened.
    static inline Window* window = nullptr;
    static inline std::string openError;
    const Color background{0, 0, 1, 1};
    World world;
    // Owned by the world; stays null when SetUp skips.
    Renderer* renderer = nullptr;
    std::vector<std::uint8_t> pixels;
    int width = 0, height = 0;
};

// Each case builds a camera and a box, makes one change and looks at the centre pixel. The box is
// 2 deep around z = 5 and so spans 4 to 6: a near plane at 8 or a far plane at 3 leaves it out
// entirely.
TEST_F(GlRenderer, DrawsThroughTheCameraLookedThroughWithItsMaskClipAndFieldOfView) {
    struct Case {
        const char* name;
        std::function<void(Camera&, GameObject& box)> change;
        bool boxSeen;
    } cases[] = {
        {"plain", [](Camera&, GameObject&) {}, true},
        {"layer outside the mask",
         [](Camera& c, GameObject& b) {
             b.SetLayer(3);
             // Every layer but 3, the one the box was just put on.
             c.cullingMask = ~(1u << 3);
         },
         false},
        {"layer inside the mask",
         [](Camera& c, GameObject& b) {
             b.SetLayer(12);
             // 4407 is 4096 + 311, so bit 12, the box's layer, is set.
             c.cullingMask = 4407;
         },
         true},
        {"near plane beyond the box", [](Camera& c, GameObject&) { c.nearClipPlane = 8; }, false},
        {"far plane before the box", [](Camera& c, GameObject&) { c.farClipPlane = 3; }, false},
        {"deeper camera looks away",
         [this](Camera&, GameObject&) {
             // Has the greater depth and its back to the box, so it clears the picture to the
             // background over what the first camera drew.
             AddCamera({0, 0, 0}, {0, 180, 0}, 1);
         },
         false},
        {"deeper camera disabled",
         [this](Camera&, GameObject&) {
             AddCamera({0, 0, 0}, {0, 180, 0}, 1)->SetEnabled(false);
         },
         true},
        {"box hidden", [](Camera&, GameObject& b) { b.SetActive(false); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Camera* cam = AddCamera({0, 0, 0}, {0, 0, 0});
        GameObject* box = AddBox({0, 0, 5}, {2, 2, 2}, Color::red(), true);
        c.change(*cam, *box);
        Frame();
        Pixel centre = At(width / 2, height / 2);
        EXPECT_EQ(centre.Near(Color::red()), c.boxSeen) << centre.r << "," << centre.g << "," << centre.b;
        // Not being red is not enough for an unseen box: the pixel has to show the background.
        EXPECT_TRUE(centre.Near(c.boxSeen ? Color::red() : background));
        // The cases share one world, so their objects must go: a leftover camera of depth 1 would
        // hide the next case's box. The step of no time then lets the world run once before the
        // next case is built.
        for (Camera* k : world.FindObjectsOfType<Camera>(true)) world.Destroy(&k->gameObject());
        for (MeshRenderer* r : world.FindObjectsOfType<MeshRenderer>(true)) world.Destroy(&r->gameObject());
        world.Step(0);
    }
}

TEST_F(GlRenderer, FieldOfViewDecidesWhatIsInTheView) {
    // A box 35° to the right of the view axis: inside a 100° view, outside a 60° one (the vertical
    // field of view widens with the aspect, so keep it out of the horizontal half-angle).
    const float angle = 35 * Mathf::Deg2Rad;
    AddBox({10 * std::sin(angle), 0, 10 * std::cos(angle)}, {0.6f, 0.6f, 0.6f}, Color::red(), true);
    Camera* cam = AddCamera({0, 0, 0}, {0, 0, 0});
    // In a 4:3 window a vertical view of 30° reaches atan(tan 15° * 4/3), about 19.7°, to each
    // side, short of the box at 35°. One of 100° reaches about 57.8° and takes it in.
    for (float fov : {30.0f, 100.0f}) {
        cam->fieldOfView = fov;
        Frame();
        EXPECT_EQ(CountNear({0, 0, float(width), float(height)}, Color::red(), 12) > 0, fov == 100.0f) << fov;
    }
}

TEST_F(GlRenderer, LightShadesFacesAndCastsShadows) {
    // Ground seen from above at an angle, a box floating over its middle, light straight down.
    GameObject* ground = world.CreateObject("ground");
    ground->AddComponent<MeshRenderer>(Mesh::Primitive(PrimitiveType::Plane), Color::white());
    AddBox({0, 2, 0}, {2, 0.5f, 2}, Color::white(), false);
    // Looks down at the origin at 45°. The line of sight passes the box's height, y = 2, at z =
    // -2, in front of its edge at z = -1, so the box does not hide the shadow beneath it.
    AddCamera({0, 8, -8}, {45, 0, 0});
    renderer->settings.lightDirection = {0, -1, 0};
    renderer->settings.shadowStrength = 1;
    // Named outright, because Auto may settle on blob shadows, depending on the driver.
    renderer->settings.shadowMode = ShadowMode::Map;
    Frame();  // shadows show from the second frame: each frame samples the map drawn before it
    Frame();
    // Finds the pixel where a world point appears in the main camera's picture. The point must be
    // in view, since At checks no bounds.
    auto project = [&](Vector3 p) {
        Vector3 s = Camera::main()->WorldToScreenPoint(p);
        return At(int(s.x), int(s.y));
    };
    Pixel shadowed = project({0, 0, 0});
    // The box reaches only to x = 1 and the light falls straight down, so this point is clear of
    // the shadow.
    Pixel lit = project({3.5f, 0, 0});
    EXPECT_LT(shadowed.brightness() + 60, lit.brightness()) << "the ground under the box is in its shadow";

    renderer->settings.lightDirection = {0, 1, 0};  // from below: the ground's face gets ambient only
    Frame();
    // Set against the brightness the same spot had under the light from above, which was saved
    // before the light was turned.
    EXPECT_LT(project({3.5f, 0, 0}).brightness() + 60, lit.brightness());
}

TEST_F(GlRenderer, BlobShadowsDarkenTheGroundAroundModelsAndAreChosenWithoutAGpu) {
    // Needs the window's context to be current. The name feeds the choice that Auto is expected to
    // make.
    const std::string name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    GameObject* ground = world.CreateObject("ground");
    // Leaves the box as the only model that casts a shadow.
    ground->AddComponent<MeshRenderer>(Mesh::Primitive(PrimitiveType::Plane), Color::white())->castShadows = false;
    AddBox({0, 0.5f, 0}, {1, 1, 1}, Color::white(), false);
    AddCamera({0, 8, -8}, {45, 0, 0});
    renderer->settings.shadowStrength = 1;
    auto project = [&](Vector3 p) {
        Vector3 s = Camera::main()->WorldToScreenPoint(p);
        return At(int(s.x), int(s.y));
    };
    // The box ends at x = 0.5, so the first point is on open ground 0.1 beside it, where a blob
    // still darkens. The second is far enough away to serve as the lit reference.
    const Vector3 besideTheBox{0.6f, 0, 0}, farAway{3.5f, 0, 0};
    // The mode asked for and the shadow switch go in; the mode really in use and whether the
    // ground beside the box is darker come out. With the switch off, even Blob must end up as Off.
    struct Case {
        ShadowMode mode;
        bool shadows;
        ShadowMode drawn;
        bool darker;
    } cases[] = {
        {ShadowMode::Blob, true, ShadowMode::Blob, true},
        {ShadowMode::Off, true, ShadowMode::Off, false},
        {ShadowMode::Blob, false, ShadowMode::Off, false},
        {ShadowMode::Auto, true, ChooseShadowMode(ShadowMode::Auto, name), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        renderer->settings.shadowMode = c.mode;
        renderer->settings.shadows = c.shadows;
        // Two frames, since Auto may pick the shadow map, which is sampled one frame after it is
        // drawn.
        Frame();
        Frame();
        EXPECT_EQ(renderer->shadowModeInUse(), c.drawn);
        const int lit = project(farAway).brightness(), near = project(besideTheBox).brightness();
        EXPECT_EQ(near + 40 < lit, c.darker) << near << " beside, " << lit << " away";
    }
    // llvmpipe is Mesa's software rasteriser. Auto was the last case of the loop, so the mode
    // still in use is the one it chose.
    if (name.find("llvmpipe") != std::string::npos) {
        EXPECT_EQ(renderer->shadowModeInUse(), ShadowMode::Blob);
    }
}

TEST_F(GlRenderer, WorldTextIsDepthTestedCulledByLayerAndFacesTheCamera) {
    Camera* cam = AddCamera({0, 0, 0}, {0, 0, 0});
    const Color yellow{1, 0.85f, 0.2f, 1}, dark{0.1f, 0.1f, 0.1f, 1};
    GameObject* tag = world.CreateObject("tag");
    tag->transform().SetPosition({0, 0, 5});
    auto* text = tag->AddComponent<TextMesh>();
    text->text = "名字 Name";
    text->characterSize = 0.8f;
    text->color = yellow;
    text->anchor = TextAnchor::MiddleLeft;  // the text runs to the right of its position
    const float w = float(Screen::width()), h = float(Screen::height());
    // The text starts at the middle of the view, so its glyphs belong to one half only. Two
    // columns on either side of the middle are left out, so that a glyph edge there counts for
    // neither.
    const Rect left{0, 0, w / 2 - 2, h}, right{w / 2 + 2, 0, w / 2, h};
    struct Case {
        const char* name;
        std::function<void()> change;
        int leftGlyphs, rightGlyphs;  // -1: none, 1: many
    } cases[] = {
        {"plain", [] {}, -1, 1},
        {"behind a box",
         [&] {
             // Stands at z = 3, between the camera and the text at z = 5, and is large enough to
             // cover all of it.
             AddBox({0, 0, 3}, {8, 4, 0.2f}, Color::red(), true);
         },
         -1, -1},
        {"before a box",
         [&] {
             AddBox({0, 0, 7}, {8, 4, 0.2f}, Color::red(), true);
         },
         -1, 1},
        {"layer outside the mask",
         [&] {
             tag->SetLayer(4);
             cam->cullingMask = ~(1u << 4);
         },
         -1, -1},
        {"turned away: mirrored",
         [&] {
             // Half a turn about the vertical axis makes the text run left from its position, so
             // the glyphs change halves.
             tag->transform().SetEulerAngles({0, 180, 0});
         },
         1, -1},
        {"turned away, billboard",
         [&] {
             tag->transform().SetEulerAngles({0, 180, 0});
             text->billboard = true;
         },
         -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        Frame();
        auto expect = [&](const Rect& r, int wanted) {
            int n = CountNear(r, yellow);
            // Glyph pixels are counted, not matched to a picture, so "many" is a floor of 150 and
            // "none" is exactly zero.
            if (wanted > 0)
                EXPECT_GT(n, 150);
            else
                EXPECT_EQ(n, 0);
        };
        expect(left, c.leftGlyphs);
        expect(right, c.rightGlyphs);
        // The boxes go but the tag and the camera serve every case, so whatever a case may have
        // changed on them is put back by hand. A new case that alters something else has to be
        // undone here too.
        for (MeshRenderer* r : world.FindObjectsOfType<MeshRenderer>(true)) world.Destroy(&r->gameObject());
        world.Step(0);
        tag->transform().SetEulerAngles({});
        tag->SetLayer(0);
        cam->cullingMask = ~0u;
        text->billboard = false;
    }
    text->backgroundColor = dark;
    Frame();
    Vector3 corner = cam->WorldToScreenPoint(tag->transform().position() + Vector3{0.03f, 0, 0});
    EXPECT_TRUE(At(int(corner.x), int(corner.y)).Near(dark, 8)) << "in the padding left of the first glyph";
    EXPECT_GT(CountNear(right, yellow), 150) << "glyphs over their background";
}

TEST_F(GlRenderer, OverlaysPaintRectanglesClippedTextAndRenderTextures) {
    AddCamera({0, 0, 0}, {0, 0, 0});
    auto map = std::make_shared<RenderTexture>(32, 32);
    // High above the scene and looking down, it sees nothing, so its texture is filled with its
    // clear colour alone. The texture as target keeps it out of the window despite its depth of
    // 50.
    Camera* mapCamera = AddCamera({0, 100, 0}, {90, 0, 0}, 50);
    mapCamera->backgroundColor = {0, 1, 1, 1};
    mapCamera->targetTexture = map;
    const Color yellow{1, 0.85f, 0.2f, 1}, magenta{1, 0, 1, 1}, green{0, 1, 0, 1};
    const Rect textRect{20, 150, 200, 50};
    // Runs on each frame, so the size check inside is made for each as well.
    world.Service<TestOverlay>().paint = [&](Painter2D& p) {
        EXPECT_EQ(p.screenSize(), (Vector2{float(Screen::width()), float(Screen::height())}));
        p.FillRect({10, 10, 50, 30}, green);
        // The clip spans x 200 to 220 and y 20 to 40, and the magenta rectangle is larger on all
        // sides. (210, 30) is therefore painted, while (230, 30) and (195, 15) lie in the
        // rectangle but outside the clip.
        p.PushClip({200, 20, 20, 20});
        p.FillRect({190, 10, 60, 60}, magenta);
        // Without this the text and the texture would be clipped to the small square as well.
        p.PopClip();
        p.DrawText(textRect, "中文 Text", 28, false, yellow, TextAnchor::MiddleLeft, false);
        p.DrawTexture({250, 150, 40, 40}, *map, Color::white());
    };
    Frame();
    EXPECT_FALSE(At(270, 170).Near({0, 1, 1, 1}, 2)) << "a render texture shows the picture of the frame before";
    Frame();
    EXPECT_TRUE(At(30, 20).Near(green, 2)) << "origin bottom left";
    // A picture read or drawn upside down would show the green rectangle here.
    EXPECT_TRUE(At(30, height - 20).Near(background, 2));
    EXPECT_TRUE(At(210, 30).Near(magenta, 2));
    EXPECT_TRUE(At(230, 30).Near(background, 2)) << "clipped away";
    EXPECT_TRUE(At(195, 15).Near(background, 2)) << "clipped away";
    EXPECT_GT(CountNear(textRect, yellow), 60) << "both scripts drew glyphs";
    // Two full-width glyphs at size 28 take about 56 pixels, so this strip holds little else.
    EXPECT_GT(CountNear({20, 150, 60, 50}, yellow), 30) << "the Chinese glyphs come first";
    // The rows below and above the text's rectangle, over the whole width, must be free of yellow.
    // The upper one reaches past the window, which CountNear allows.
    EXPECT_EQ(CountNear({0, 0, float(width), 150}, yellow) + CountNear({0, 200, float(width), float(height)}, yellow),
              0);
    EXPECT_TRUE(At(270, 170).Near({0, 1, 1, 1}, 2)) << "the map camera drew into its texture";
    EXPECT_EQ(Camera::main(), world.FindObjectsOfType<Camera>().front());
}

// A camera drawing on request keeps its picture between requests; the picture it drew last is the
// one shown, even when it draws nothing new in the frames after.
TEST_F(GlRenderer, ACameraDrawingOnRequestKeepsItsLastPicture) {
    AddCamera({0, 0, 0}, {0, 0, 0});
    auto map = std::make_shared<RenderTexture>(32, 32);
    Camera* mapCamera = AddCamera({0, 100, 0}, {90, 0, 0}, 50);
    mapCamera->targetTexture = map;
    mapCamera->drawOnRequest = true;
    const Color cyan{0, 1, 1, 1}, orange{1, 0.5f, 0, 1};
    mapCamera->backgroundColor = cyan;
    world.Service<TestOverlay>().paint = [&](Painter2D& p) { p.DrawTexture({250, 150, 40, 40}, *map, Color::white()); };
    Frame();  // the first frame draws without a request
    // Changed without a request, so orange on the screen would give away a redraw.
    mapCamera->backgroundColor = orange;
    // The texture is shown a frame late, so one frame alone could not reveal an unwanted redraw.
    for (int i = 0; i < 3; ++i) {
        Frame();
        EXPECT_TRUE(At(270, 170).Near(cyan, 2)) << "frame " << i << ": the first picture, not redrawn";
    }
    mapCamera->RequestDraw();
    // The first frame draws the requested picture, the second shows it.
    Frame();
    Frame();
    EXPECT_TRUE(At(270, 170).Near(orange, 2)) << "drawn on request, shown from the frame after";
    mapCamera->backgroundColor = cyan;
    Frame();
    EXPECT_TRUE(At(270, 170).Near(orange, 2)) << "kept";
}

// The sky is left out only behind what certainly covers it: wherever the wall leaves the view
// open, the sky shows, and never the clear colour.
TEST_F(GlRenderer, TheSkyShowsWhereverNothingCoversTheView) {
    Camera* cam = AddCamera({0, 0, 0}, {0, 0, 0});
    cam->clearFlags = CameraClearFlags::Skybox;
    Frame();
    // A copy, because the next Frame overwrites pixels.
    const std::vector<std::uint8_t> open = pixels;
    const Color wall{0.9f, 0.1f, 0.1f, 1};
    // Spans x from 0.5 to 40.5, starting just right of the view axis, so the left half of the
    // picture stays wholly open.
    AddBox({20.5f, 0, 5}, {40, 40, 1}, wall, true);  // the right half of the view
    Frame();
    int same = 0, onWall = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
            if (x < width / 2) same += std::equal(&open[i], &open[i] + 3, &pixels[i]) ? 1 : 0;
            // The wall's edge appears a little right of the middle, so 30 columns are passed over.
            // At a width of 320 this counts x from 191 to 319, which is 129 columns, or 320 - 160
            // - 31.
            if (x > width / 2 + 30) onWall += At(x, y).Near(wall, 2) ? 1 : 0;
        }
    EXPECT_EQ(same, width / 2 * height) << "the open half shows the same sky as before";
    EXPECT_EQ(onWall, (width - width / 2 - 31) * height);
    // Spans x from -39.5 to 0.5 and so shares its edge with the first wall; neither sky nor clear
    // colour may show through the seam.
    AddBox({-19.5f, 0, 5}, {40, 40, 1}, wall, true);  // and the left half, meeting it
    Frame();
    EXPECT_EQ(CountNear({0, 0, float(width), float(height)}, wall, 2), width * height) << "walls all over";
}

// Every pass of a timed frame has a CPU figure; GPU figures come from the context's timer
// queries a few frames later, or are marked as unknown.
TEST_F(GlRenderer, TimedFramesReportEveryPass) {
    Camera* cam = AddCamera({0, 1, -5}, {0, 0, 0});
    cam->clearFlags = CameraClearFlags::Skybox;
    renderer->settings.shadowMode = ShadowMode::Blob;
    world.CreateObject("box")->AddComponent<MeshRenderer>(Mesh::Primitive(PrimitiveType::Box), Color::red());
    world.Service<TestOverlay>().paint = [](Painter2D& p) { p.FillRect({10, 10, 50, 30}, Color::white()); };
    Frame();
    EXPECT_EQ(renderer->passTotals().frames, 0) << "not timed unless asked";
    renderer->measurePasses = true;
    // GPU results lag behind, yet the totals below are expected to hold all eight frames as soon
    // as the last is drawn.
    renderer->passTimingWaitsForGpu = true;
    for (int i = 0; i < 8; ++i) Frame();
    const PassTimes t = renderer->passTotals();
    EXPECT_EQ(t.frames, 8);
    for (RenderPass p : {RenderPass::Opaque, RenderPass::Sky, RenderPass::Transparent, RenderPass::Ui}) {
        SCOPED_TRACE(RenderPassName(p));
        EXPECT_GT(t.cpuMs[static_cast<int>(p)], 0);
        const float gpu = t.gpuMs[static_cast<int>(p)];
        // -1 marks an unknown figure, and zero is a valid time; any other negative value is wrong.
        EXPECT_TRUE(gpu == -1 || gpu >= 0) << gpu;
    }
    EXPECT_EQ(t.cpuMs[static_cast<int>(RenderPass::Shadow)], 0) << "blob shadows draw no shadow map";
    renderer->ResetPassTotals();
    EXPECT_EQ(renderer->passTotals().frames, 0);
}

TEST_F(GlRenderer, ARotatedQuadTurnsAboutItsPivotAndUprightDrawingFollowsIt) {
    AddCamera({0, 0, 0}, {0, 0, 0});
    const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1};
    world.Service<TestOverlay>().paint = [&](Painter2D& p) {
        // A 100 × 10 bar lying along x, turned a quarter counter-clockwise about its left end: it
        // stands along y above (100, 100).
        p.SetRotation({100, 100}, 90);
        p.FillRect({100, 95, 100, 10}, red);
        p.SetRotation({}, 0);
        p.FillRect({300, 95, 100, 10}, blue);
    };
    Frame();
    // Seen from the pivot, the bar covers x 0 to 100 and y -5 to 5. A quarter turn takes (x, y) to
    // (-y, x), so it ends up at x 95 to 105 and y 100 to 200.
    EXPECT_TRUE(At(100, 180).Near(red, 2)) << "the bar stands upright";
    EXPECT_TRUE(At(180, 100).Near(background, 2)) << "where it lay is empty";
    EXPECT_TRUE(At(350, 100).Near(blue, 2)) << "rotation 0 draws upright again";
}

TEST_F(GlRenderer, LabelsDrawFromTheAtlasOfTheirOwnFont) {
    AddCamera({0, 0, 0}, {0, 0, 0});
    std::string error;
    // A font of its own (not the shared object) has an atlas of its own that nothing else fills.
    std::shared_ptr<Font> own = Font::Load(Font::cjkPath, 0, error);
    ASSERT_TRUE(own) << error;
    ASSERT_TRUE(Font::Cjk() && Font::Default());
    const Color yellow{1, 0.85f, 0.2f, 1};
    Canvas* canvas = ui::MakeCanvas(world);
    // Rows of equal size that do not overlap, so that their pixels can be compared one by one.
    const Rect rows[] = {{10, 180, 300, 40}, {10, 120, 300, 40}, {10, 60, 300, 40}};
    std::shared_ptr<Font> fonts[] = {own, Font::Cjk(), Font::Default()};
    for (int i = 0; i < 3; ++i)
        ui::MakeText(canvas->transform(), "label", rows[i], "Kestrune 中文", 24, TextAnchor::MiddleLeft, yellow)->font =
            fonts[i];
    Frame();
    // The atlas version once the label's glyphs are in it; the second frame below must leave it
    // unchanged.
    const std::uint32_t drawn = own->atlas().version;
    EXPECT_NE(own->atlas().gpuHandle, 0u) << "the label's own font atlas was uploaded";
    EXPECT_EQ(own->atlas().uploadedVersion, drawn);
    for (const Rect& r : rows) EXPECT_GT(CountNear(r, yellow), 150) << r.y;

    // The same face through two atlases draws the same picture; another face draws another.
    auto rowPixels = [&](const Rect& r) {
        std::vector<int> out;
        for (int y = int(r.y); y < int(r.yMax()); ++y)
            for (int x = int(r.x); x < int(r.xMax()); ++x) out.push_back(At(x, y).brightness());
        return out;
    };
    // Counts the positions whose brightness differs by more than 24, which lets small rounding
    // differences pass. Both lists must be equally long; here each holds 300 * 40 = 12000 values.
    auto differing = [](const std::vector<int>& a, const std::vector<int>& b) {
        int n = 0;
        for (std::size_t i = 0; i < a.size(); ++i) n += std::abs(a[i] - b[i]) > 24;
        return n;
    };
    EXPECT_LT(differing(rowPixels(rows[0]), rowPixels(rows[1])), 10);
    EXPECT_GT(differing(rowPixels(rows[0]), rowPixels(rows[2])), 100) << "the Latin letters of the default font";

    // Glyphs already in the atlas add nothing: no new version, no second upload.
    Frame();
    EXPECT_EQ(own->atlas().version, drawn);
    EXPECT_EQ(own->atlas().uploadedVersion, drawn);
}

TEST_F(GlRenderer, TexturesFreeTheirGpuCopyWhenTheLastHolderGoes) {
    AddCamera({0, 0, 0}, {0, 0, 0});
    auto texture = std::make_shared<Texture>();
    texture->width = texture->height = 2;
    // Two by two pixels of four bytes each.
    texture->rgba.assign(16, 200);
    world.Service<TestOverlay>().paint = [&](Painter2D& p) {
        // The painter keeps running after the test has let go of the texture, and must not
        // dereference the empty pointer.
        if (texture) p.DrawTexture({0, 0, 8, 8}, *texture, Color::white());
    };
    Frame();
    // Kept apart from the texture, so that OpenGL can still be asked about it once the texture is
    // gone.
    const GLuint handle = texture->gpuHandle;
    ASSERT_NE(handle, 0u);
    EXPECT_TRUE(glIsTexture(handle));
    // A copy shares the GPU copy (same handle), so it keeps it alive.
    auto copy = std::make_shared<Texture>(*texture);
    texture.reset();
    Frame();
    EXPECT_TRUE(glIsTexture(handle));
    copy.reset();
    // The check comes a frame after the last holder has gone, so the freeing may wait until the
    // next drawing.
    Frame();
    EXPECT_FALSE(glIsTexture(handle));
}

TEST_F(GlRenderer, ScreenshotIsAPngOfTheLastPicture) {
    AddCamera({0, 0, 0}, {0, 0, 0});
    Frame();
    const std::string path = testing::TempDir() + "render-shot.png";
    std::string error;
    ASSERT_TRUE(window->SaveScreenshot(path, error)) << error;
    std::ifstream in(path, std::ios::binary);
    char signature[8] = {};
    in.read(signature, 8);
    // A PNG file starts with a byte that is no letter, followed by the letters P, N and G.
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
    EXPECT_FALSE(window->SaveScreenshot("/nonexistent-folder/x.png", error));
    EXPECT_NE(error.find("/nonexistent-folder/x.png"), std::string::npos);
}

TEST_F(GlRenderer, FrameDriverRunsOnRealTimeAppliesFullScreenAndEndsWhenTheWindowCloses) {
    WindowFrameDriver driver(*window, world);
    RawInput input;
    float dt = 0;
    ASSERT_TRUE(driver.NextFrame(input, dt));
    EXPECT_GT(dt, 0);

    // Only records the wish; the window changes during the next call of NextFrame.
    Screen::SetFullScreen(true);
    ASSERT_TRUE(driver.NextFrame(input, dt));
    // SDL's desktop full-screen flag contains this bit too, so either kind of full screen passes.
    EXPECT_TRUE(SDL_GetWindowFlags(window->handle()) & SDL_WINDOW_FULLSCREEN);
    Screen::SetFullScreen(false);
    ASSERT_TRUE(driver.NextFrame(input, dt));
    EXPECT_FALSE(SDL_GetWindowFlags(window->handle()) & SDL_WINDOW_FULLSCREEN);
    EXPECT_EQ(Screen::width(), window->drawableWidth());

    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    // Only the scancode is filled in, so the key has to be recognised by its position, not by its
    // symbol.
    key.key.keysym.scancode = SDL_SCANCODE_F3;
    SDL_PushEvent(&key);
    ASSERT_TRUE(driver.NextFrame(input, dt));
    EXPECT_TRUE(input.keys.test(static_cast<std::size_t>(KeyCode::F3))) << "window events reach the input";

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_FALSE(driver.NextFrame(input, dt));
}

TEST_F(GlRenderer, ResizedWindowReachesScreenCanvasAndCamera) {
    Camera* cam = AddCamera({0, 0, 0}, {0, 0, 0});
    Canvas* canvas = ui::MakeCanvas(world, "Canvas", 0, 1200);
    // A button pinned 10 units from the top right corner, as the HUD's pause button is.
    RectTransform* corner =
        ui::MakeObject(canvas->transform(), "corner", ui::Layout::Anchored({1, 1}, {-10, -10}, {80, 36}));
    WindowFrameDriver driver(*window, world);
    RawInput input;
    float dt = 0;
    // The last size is the one the suite's window was opened with, so later tests find it as
    // before.
    struct Case {
        int width, height;
    } cases[] = {{240, 180}, {300, 120}, {320, 240}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // The order matters: NextFrame passes the new window size on to Screen, and the step after
        // it lays out the canvas for that size.
        SDL_SetWindowSize(window->handle(), c.width, c.height);
        ASSERT_TRUE(driver.NextFrame(input, dt));
        world.Step(dt);
        EXPECT_EQ(Screen::width(), window->drawableWidth());
        EXPECT_EQ(Screen::height(), window->drawableHeight());
        EXPECT_EQ(window->windowedSize(), (WindowSize{c.width, c.height}));
        // The canvas is 1200 units wide whatever the window. At 240 pixels the scale is 0.2, so 10
        // units are 2 pixels and the corner's right edge lies at 238.
        const float scale = float(Screen::width()) / 1200;
        const Rect r = corner->pixelRect();
        EXPECT_NEAR(r.xMax(), Screen::width() - 10 * scale, 0.01f) << "the corner follows the right edge";
        EXPECT_NEAR(r.yMax(), Screen::height() - 10 * scale, 0.01f) << "and the top edge";
        EXPECT_NEAR(cam->aspect(), float(Screen::width()) / float(Screen::height()), 1e-4f);
    }
}

TEST(HeadlessRender, NeverStartsVideoOrLoadsOpenGL) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, untouched by the window tests
    // The child steps a world that has a camera and a box but no window, then searches the list of
    // libraries mapped into its process. It exits with 0 only if no OpenGL library is there and
    // SDL's video was never started.
    EXPECT_EXIT(
        {
            World w;
            GameObject* g = w.CreateObject("box");
            g->AddComponent<MeshRenderer>(Mesh::Primitive(PrimitiveType::Box), Color::red());
            w.CreateObject("camera")->AddComponent<Camera>();
            for (int i = 0; i < 5; ++i) w.Step(0.02f);
            std::ifstream maps("/proc/self/maps");
            std::string all((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
            bool gl = all.find("libGL") != std::string::npos || all.find("libEGL") != std::string::npos;
            std::exit(gl || SDL_WasInit(SDL_INIT_VIDEO) ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(HeadlessRender, F3TogglesTheFrameRateReadout) {
    World w;
    ScriptedInput script;
    auto& r = w.Service<Renderer>();
    // F3 goes down in the first frame, stays down in the second, is let go and goes down again:
    // two presses. If holding counted as well, there would be three toggles and the readout would
    // be left on.
    for (bool held : {true, true, false, true}) {
        if (held)
            script.Press(KeyCode::F3);
        else
            script.Release(KeyCode::F3);
        // Input has to be handed over before the step that is to react to it.
        w.input().BeginFrame(script.NextFrame(), 0.02f);
        w.Step(0.02f);
    }
    EXPECT_FALSE(r.showFrameRate) << "pressed twice";
}

}  // namespace

// Runs after the GlRenderer suite has closed its window (one GL context at a time).
TEST(WindowSizing, SizedToTheDisplayAWindowNeverOutgrowsItsUsableArea) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // Video is started here, ahead of any window, because the display's usable area is needed
    // first to work out the expected sizes.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no video system here: " << SDL_GetError();
    SDL_Rect area{};
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &area), 0) << SDL_GetError();
    const WindowSize usable{area.w, area.h};
    // No remembered size, one taken as an ordinary earlier choice, and one too large both ways, in
    // height by a single pixel.
    struct Case {
        const char* name;
        WindowSize remembered;
    } cases[] = {
        {"first run", {}}, {"remembered", {500, 400}}, {"remembered too large", {usable.width * 2, usable.height + 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowOptions o;
        o.sizeToDisplay = true;
        o.remembered = c.remembered;
        o.vsync = false;
        std::string error;
        // Closed at the end of each turn, so the next case opens its window with no other context
        // around.
        std::unique_ptr<Window> w = Window::Open(o, error);
        if (!w) GTEST_SKIP() << "no OpenGL 3.3 window here: " << error;
        // The expected size comes from the same function for every case; the two limits below hold
        // whatever that function returns.
        EXPECT_EQ(w->windowedSize(), ChooseWindowSize(usable, c.remembered));
        EXPECT_LE(w->windowedSize().width, usable.width);
        EXPECT_LE(w->windowedSize().height, usable.height);
        EXPECT_EQ(Screen::width(), w->drawableWidth());
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
