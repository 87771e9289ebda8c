/*
 * Checks which kind of shadow is chosen for a graphics driver, and where the blobs under models
 * fall. The helpers build scenes from boxes: parts with the same owner form one model, a wide slab
 * serves as ground, and Find runs the search with nothing culled. The results are then compared by
 * centre, opacity and the two axes that give the blob its direction and extent. No window is
 * needed, since the search works on plain part data.
 */
#include "engine/render/ContactShadows.h"
#include "engine/render/Renderer.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Auto looks for the software rasterisers' names in the renderer string regardless of case, and an
// empty name counts as hardware. A mode asked for explicitly is kept whatever the driver.
TEST(ShadowMode, AutoPicksBlobShadowsOnSoftwareRasterisersOnly) {
    struct Case {
        ShadowMode asked;
        const char* glRenderer;
        ShadowMode expected;
    } cases[] = {
        {ShadowMode::Auto, "llvmpipe (LLVM 15.0.6, 256 bits)", ShadowMode::Blob},
        {ShadowMode::Auto, "softpipe", ShadowMode::Blob},
        {ShadowMode::Auto, "Mesa X11 SWRAST", ShadowMode::Blob},
        {ShadowMode::Auto, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", ShadowMode::Map},
        {ShadowMode::Auto, "", ShadowMode::Map},
        {ShadowMode::Map, "llvmpipe (LLVM 15.0.6, 256 bits)", ShadowMode::Map},
        {ShadowMode::Blob, "NVIDIA GeForce RTX 3060/PCIe/SSE2", ShadowMode::Blob},
        {ShadowMode::Off, "NVIDIA GeForce RTX 3060/PCIe/SSE2", ShadowMode::Off},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.glRenderer);
        EXPECT_EQ(ChooseShadowMode(c.asked, c.glRenderer), c.expected);
    }
    EXPECT_EQ(World{}.Service<Renderer>().shadowModeInUse(), ShadowMode::Off) << "headless draws no shadows";
}

// A unit box scaled to `size`, its bottom at `bottom`, turned about Y.
ContactShadowPart Box(int owner, Vector3 centreXZ, float bottom, Vector3 size, float yaw = 0, bool casts = true) {
    // The address of an element serves as the model's identity, so parts given the same number
    // belong together. Being static, the array outlives the parts that point into it. Owner
    // numbers must stay within 0 to 15.
    static int owners[16];
    ContactShadowPart p;
    p.owner = &owners[owner];
    Quaternion r = Quaternion::Euler(0, yaw, 0);
    p.ownerForward = r * Vector3::forward();
    // Only x and z of the given centre count; the height follows from the bottom. A bottom of 1.2
    // and a height of 1 put the centre at 1.7.
    Vector3 centre{centreXZ.x, bottom + size.y * 0.5f, centreXZ.z};
    p.model = Matrix4x4::TRS(centre, r, size);
    p.localMin = {-0.5f, -0.5f, -0.5f};
    p.localMax = {0.5f, 0.5f, 0.5f};
    p.centre = centre;
    // Half the diagonal, so the sphere encloses the box at any yaw: for 1 x 2 x 1 it is about
    // 1.22.
    p.radius = (size * 0.5f).magnitude();
    p.casts = casts;
    p.receives = true;
    return p;
}

ContactShadowPart Ground(float top = 0) {
    // A slab one unit thick whose upper face lies at `top`. It receives shadows but casts none, so
    // it adds no entry of its own to the results.
    ContactShadowPart g = Box(0, {}, top - 1, {200, 1, 200}, 0, false);
    return g;
}

std::vector<ContactShadow> Find(const std::vector<ContactShadowPart>& parts) {
    return FindContactShadows(parts, [](Vector3, float) { return true; });
}

TEST(ContactShadows, LieOnTheSurfaceBelowAndFadeWithHeight) {
    struct Case {
        const char* name;
        float bottom;
        bool seen;
    } cases[] = {{"resting", 0, true}, {"sunk a little", -0.1f, true}, {"hovering", 1, true}, {"high up", 8, false}};
    // Starting values that the first case passes: later cases are each compared with the one
    // before.
    float lastOpacity = 2, lastWidth = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto found = Find({Ground(), Box(1, {3, 0, 4}, c.bottom, {1, 2, 1})});
        ASSERT_EQ(found.size(), c.seen ? 1u : 0u);
        if (!c.seen) continue;
        EXPECT_NEAR(found[0].centre.x, 3, 1e-4f);
        EXPECT_NEAR(found[0].centre.y, 0, 1e-4f) << "on the ground's top, wherever the box is";
        EXPECT_NEAR(found[0].centre.z, 4, 1e-4f);
        EXPECT_GT(found[0].opacity, 0);
        EXPECT_LE(found[0].opacity, lastOpacity);
        EXPECT_GE(found[0].axisX.magnitude(), lastWidth) << "softer and wider higher up";
        // Half the width of the box is 0.5, so a longer axis means the blob shows around its
        // sides.
        EXPECT_GT(found[0].axisX.magnitude(), 0.5f) << "reaches beyond the footprint";
        lastOpacity = found[0].opacity;
        lastWidth = found[0].axisX.magnitude();
    }
    // The case that is not seen leaves the loop early, so this is the hovering box's opacity, and
    // it must be strictly fainter than the resting one's.
    EXPECT_LT(lastOpacity, Find({Ground(), Box(1, {3, 0, 4}, 0, {1, 2, 1})})[0].opacity);
}

TEST(ContactShadows, OneShadowPerModelShapedByItsFootprint) {
    // A model of two parts facing 90° (its forward along +X): long along its own forward.
    auto body = Box(1, {0, 0, 0}, 0, {0.6f, 1.5f, 2.0f}, 90);
    auto head = Box(1, {0, 0, 0}, 1.5f, {0.4f, 0.4f, 0.4f}, 90);
    auto found = Find({Ground(), body, head});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NEAR(found[0].axisZ.x / found[0].axisZ.magnitude(), 1, 1e-3f) << "turned with the model";
    EXPECT_GT(found[0].axisZ.magnitude(), 2 * found[0].axisX.magnitude());

    // Something held out high (a rifle at chest height) does not move or stretch the shadow.
    auto rifle = Box(1, {1.2f, 0, 0}, 1.2f, {0.1f, 0.1f, 1.6f}, 90);
    auto held = Find({Ground(), body, head, rifle});
    ASSERT_EQ(held.size(), 1u);
    EXPECT_NEAR(Vector3::Distance(held[0].centre, found[0].centre), 0, 1e-4f);
    EXPECT_NEAR(held[0].axisZ.magnitude(), found[0].axisZ.magnitude(), 1e-4f);
}

TEST(ContactShadows, FallOnWhatIsBelowButNeverOnTheModelItself) {
    // A crate stacked on a crate: the upper one's shadow lies on the lower one's top.
    auto found = Find({Ground(), Box(1, {0, 0, 0}, 0, {2, 1.2f, 2}), Box(2, {0.2f, 0, 0}, 1.2f, {1, 1, 1}, 30)});
    // Results come in the order of the casting parts: the lower crate first, then the upper one.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_NEAR(found[1].centre.y, 1.2f, 1e-3f);
    EXPECT_NEAR(found[0].centre.y, 0, 1e-3f) << "the lower one's own top is not its ground";

    struct Case {
        const char* name;
        // In the turned case the slab covers |x| + |z| up to about 1.41, while the small box
        // starts at 0.8 + 0.8 = 1.6. It lies within the slab's axis-aligned bounds yet not above
        // the slab, so testing bounds alone would give a false shadow.
        std::vector<ContactShadowPart> parts;
    } none[] = {
        {"nothing below", {Box(1, {0, 0, 0}, 0, {1, 1, 1})}},
        {"ground beside, not below", {Box(2, {5, 0, 0}, -1, {2, 1, 2}), Box(1, {0, 0, 0}, 0, {1, 1, 1})}},
        {"beside a turned box's corner",
         {Box(2, {0, 0, 0}, -1, {2, 1, 2}, 45), Box(1, {0.9f, 0, 0.9f}, 0, {0.2f, 1, 0.2f})}},
        {"casts no shadow", {Ground(), Box(1, {0, 0, 0}, 0, {1, 1, 1}, 0, false)}},
    };
    for (const Case& c : none) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(Find(c.parts).empty());
    }
    EXPECT_TRUE(FindContactShadows({Ground(), Box(1, {}, 0, {1, 1, 1})}, [](Vector3, float) { return false; }).empty())
        << "culled";
}

}  // namespace
