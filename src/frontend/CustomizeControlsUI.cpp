/*
 * Places the on-screen controls from stored positions and, on the editor screen, lets the player
 * drag them. The "resetMobile" setting links the two uses: nonzero means the stored positions
 * apply, zero means the scene's own layout does. On the editor, Update reads the pointer, picks a
 * control on a press, stores every control's local position and then moves the dragged one.
 */
#include "src/frontend/CustomizeControlsUI.h"

#include <cmath>

#include "engine/input/Input.h"
#include "engine/platform/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "src/profile/MyPlayerPrefs.h"

namespace kestrune {

namespace {

// The pointer is the primary touch when a finger is down, else the mouse.
struct Pointer {
    // The position is filled in on every read; down and released hold only for the frame in which
    // the press begins or ends.
    engine::Vector2 position;
    bool down = false, released = false;
};
Pointer ReadPointer() {
    Pointer p;
    if (engine::Input::touchCount() > 0) {
        const engine::Touch t = engine::Input::GetTouch(0);
        p.position = t.position;
        p.down = t.phase == engine::TouchPhase::Began;
        p.released = t.phase == engine::TouchPhase::Ended || t.phase == engine::TouchPhase::Canceled;
    } else {
        p.position = engine::Input::mousePosition();
        p.down = engine::Input::GetMouseButtonDown(0);
        p.released = engine::Input::GetMouseButtonUp(0);
    }
    return p;
}

}  // namespace

void CustomizeControlsUI::Start() {
    if (MyPlayerPrefs::GetInt("resetMobile") != 0) {
        for (int i = 0; i < static_cast<int>(objects.size()); ++i) {
            engine::GameObject* o = objects[i].get();
            if (!o) continue;  // a control this screen lacks: the next one follows
            const engine::Vector3 at = o->transform().localPosition();
            o->transform().SetLocalPosition(
                {MyPlayerPrefs::GetFloat(KeyOf(i, 'x')), MyPlayerPrefs::GetFloat(KeyOf(i, 'y')), at.z});
            // On the editor a press drags the control rather than pressing it.
            if (isEditable)
                if (auto* s = o->GetComponent<engine::Selectable>()) s->interactable = false;
        }
    } else if (isEditable) {
        // From here on the stored positions count; Update writes them for every control in each
        // editor frame.
        MyPlayerPrefs::SetInt("resetMobile", 1);
    }
}

void CustomizeControlsUI::Update() {
    if (!isEditable) return;
    const Pointer pointer = ReadPointer();
    const float width = static_cast<float>(engine::Screen::width());
    if (pointer.released) dragObject = -1;
    // Runs from the last control to the first, so where two overlap the one with the higher index
    // is picked. The loop goes on after a pick because it also stores the positions.
    for (int i = static_cast<int>(objects.size()) - 1; i >= 0; --i) {
        engine::GameObject* o = objects[i].get();
        if (!o) continue;
        const engine::Vector3 at = o->transform().position();
        if (dragObject == -1 && pointer.down) {
            auto* rt = o->GetComponent<engine::RectTransform>();
            const float height = rt ? rt->size().y : 0;
            // The grab radius grows with the control's height and the screen's width: a control
            // 190 high can be grabbed within about 100 pixels at width 1200 and 200 at width 2400.
            const float reach = height / 1.9f * width / 1200;
            if (std::hypot(pointer.position.x - at.x, pointer.position.y - at.y) <= reach) {
                // Remembering where the control was gripped keeps its centre from jumping to the
                // pointer.
                dragOffset = {pointer.position.x - at.x, pointer.position.y - at.y};
                dragObject = i;
            }
        }
        const engine::Vector3 local = o->transform().localPosition();
        MyPlayerPrefs::SetFloat(KeyOf(i, 'x'), local.x);
        MyPlayerPrefs::SetFloat(KeyOf(i, 'y'), local.y);
    }
    if (dragObject < 0 || dragObject >= static_cast<int>(objects.size()) || !objects[dragObject]) return;
    const bool left = pointer.position.x < width * 0.5f;
    // The pointer's side decides, not the control's. On the wrong side the control stays put but
    // the drag goes on, so it follows again once the pointer returns.
    if ((dragObject == 1 && !left) || (dragObject == 2 && left)) return;
    auto& t = objects[dragObject]->transform();
    t.SetPosition({pointer.position.x - dragOffset.x, pointer.position.y - dragOffset.y, t.position().z});
}

void CustomizeControlsUI::ResetDefault() {
    // Cleared before the reload, so that Start leaves the controls where the scene puts them.
    MyPlayerPrefs::SetInt("resetMobile", 0);
    gameObject().world().LoadScene(gameObject().world().activeSceneIndex());
}

void CustomizeControlsUI::ChangeScene(int index) { gameObject().world().LoadScene(index); }

}  // namespace kestrune
