// The layout editor screen and the stored layout the match applies.
#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "src/frontend/CustomizeControlsUI.h"
#include "src/profile/MyPlayerPrefs.h"
#include "src/scenes/ControlsEditorScene.h"
#include "src/scenes/HudAsset.h"
#include "tests/game/scenes/MatchSceneFixture.h"

namespace kestrune::test {
namespace {

using engine::Vector2;
using engine::Vector3;

class ControlsEditor : public MatchScene {
protected:
    CustomizeControlsUI* editor = nullptr;

    // An ASSERT in here leaves only this helper, not the test that called it, and `editor` then
    // stays null. The last Step gives the loaded scene a frame before a test reads it.
    void OpenEditor() {
        RegisterGame(world);
        ASSERT_TRUE(world.LoadSceneNow(customizeControlsSceneIndex));
        auto found = world.FindObjectsOfType<CustomizeControlsUI>();
        ASSERT_EQ(found.size(), 1u);
        editor = found.front();
        Step();
    }
    Vector3 At(int i) const { return editor->objects[i]->transform().position(); }
    // Press, move and release each get a frame of their own, so the editor sees the press at
    // `from` before the pointer is at `to`. With a single Step for both positions the pick-up
    // point would be lost.
    void Drag(Vector2 from, Vector2 to) {
        input.SetMousePosition(from);
        input.SetMouseButton(0, true);
        Step();
        input.SetMousePosition(to);
        Step();
        input.SetMouseButton(0, false);
        Step();
    }
};

TEST_F(ControlsEditor, DraggingAControlMovesItAndTheStoredLayoutFollowsWhatIsOnScreen) {
    OpenEditor();
    EXPECT_EQ(MyPlayerPrefs::GetInt("resetMobile"), 1) << "opening the editor makes the layout active";
    ASSERT_EQ(editor->objects.size(), std::size(movableControls));
    for (const auto& o : editor->objects) ASSERT_NE(o.get(), nullptr);

    const Vector3 jump = At(3);
    // The pick-up reach is half the control's height (scaled to the screen), around its pivot; the
    // place it goes to is free.
    Drag({jump.x + 4, jump.y + 4}, {jump.x - 561, jump.y + 109});
    EXPECT_NEAR(At(3).x, jump.x - 565, 0.01f);
    EXPECT_NEAR(At(3).y, jump.y + 105, 0.01f);
    const Vector3 local = editor->objects[3]->transform().localPosition();
    EXPECT_FLOAT_EQ(MyPlayerPrefs::GetFloat(CustomizeControlsUI::KeyOf(3, 'x')), local.x);
    EXPECT_FLOAT_EQ(MyPlayerPrefs::GetFloat(CustomizeControlsUI::KeyOf(3, 'y')), local.y);
    EXPECT_EQ(editor->dragObject, -1) << "releasing drops the control";

    // The joystick stays on the left half: a pointer on the right half does not carry it.
    const Vector3 stick = At(1);
    Drag({stick.x, stick.y}, {900, stick.y});
    EXPECT_NEAR(At(1).x, stick.x, 0.01f);
    // Far from every control, a press picks nothing.
    Drag({640, 600}, {700, 500});
    EXPECT_EQ(editor->dragObject, -1);
}

// A control dropped onto another (Jump onto Reload), over the editor's title or partly off the
// screen goes to the nearest free place, shown there and stored there.
TEST_F(ControlsEditor, ADropOntoAnotherControlTheTitleOrOffTheScreenGoesToTheNearestFreePlace) {
    OpenEditor();
    const int jump = 3, reload = 5;
    ASSERT_STREQ(movableControls[reload], "ReloadButton");
    engine::GameObject* title = engine::GameObject::Find("EditorTitle");
    ASSERT_NE(title, nullptr);
    auto centreOf = [](engine::GameObject& o) {
        const engine::Rect r = engine::RectOf(o).pixelRect();
        return Vector2{r.x + r.width / 2, r.y + r.height / 2};
    };
    struct Case {
        const char* what;
        Vector2 to;
    };
    const Case cases[] = {
        {"onto Reload", centreOf(*editor->objects[reload])},
        {"over the title", centreOf(*title)},
        {"off the right edge", {1278, 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Vector3 from = At(jump);
        Drag({from.x, from.y}, c.to);
        const engine::Rect dropped = engine::RectOf(*editor->objects[jump]).pixelRect();
        EXPECT_GE(dropped.xMin(), 0);
        EXPECT_GE(dropped.yMin(), 0);
        EXPECT_LE(dropped.xMax(), 1280);
        EXPECT_LE(dropped.yMax(), 720);
        std::vector<engine::GameObject*> others{title, engine::GameObject::Find("ResetButton"),
                                                engine::GameObject::Find("BackButton")};
        for (std::size_t i = 0; i < editor->objects.size(); ++i)
            if (static_cast<int>(i) != jump) others.push_back(editor->objects[i].get());
        for (engine::GameObject* o : others) {
            ASSERT_NE(o, nullptr);
            const engine::Rect both = dropped.Intersect(engine::RectOf(*o).pixelRect());
            EXPECT_FALSE(both.width > 0.5f && both.height > 0.5f) << "over " << o->name;
        }
        // The nearest free place: within about a control's size of the drop.
        const Vector3 at = At(jump);
        EXPECT_LT(Vector2::Distance({at.x, at.y}, c.to), 130) << at;
        Step();
        const Vector3 local = editor->objects[jump]->transform().localPosition();
        EXPECT_FLOAT_EQ(MyPlayerPrefs::GetFloat(CustomizeControlsUI::KeyOf(jump, 'x')), local.x);
        EXPECT_FLOAT_EQ(MyPlayerPrefs::GetFloat(CustomizeControlsUI::KeyOf(jump, 'y')), local.y);
    }
}

TEST_F(ControlsEditor, TheMatchPutsTheControlsWhereTheEditorLeftThemOnceItWasOpened) {
    engine::Platform::SetDeviceType(engine::DeviceType::Handheld);
    // Never opened: the built-in layout, whatever keys there are.
    MyPlayerPrefs::SetFloat(CustomizeControlsUI::KeyOf(2, 'x'), 300);
    MyPlayerPrefs::SetFloat(CustomizeControlsUI::KeyOf(2, 'y'), 260);
    Load(Offline(0));
    Step(2);
    auto hud = LoadHudAsset(AssetPath("ui/hud.json"));
    ASSERT_TRUE(hud);
    const HudElement* fire = FindHudElement(*hud.value, "FireRight");
    ASSERT_NE(fire, nullptr);
    EXPECT_NEAR(nm->Hud().fireRightPoint.x, 1280 + fire->position.x, 0.5f) << "anchored to the right edge";

    engine::World second;
    MyPlayerPrefs::SetInt("resetMobile", 1);
    ASSERT_NE(LoadInto(second, Offline(0)), nullptr);
    StepWorld(second, 2);
    NetworkManager* m = FindNetworkManager(second);
    const Vector3 local = m->Hud().fireRight->transform().localPosition();
    EXPECT_FLOAT_EQ(local.x, 300);
    EXPECT_FLOAT_EQ(local.y, 260);
    const Vector3 at = m->Hud().fireRight->transform().position();
    EXPECT_NEAR(m->Hud().fireRightPoint.x, at.x, 0.01f) << "the fire button is picked up where it is drawn";
}

}  // namespace
}  // namespace kestrune::test
