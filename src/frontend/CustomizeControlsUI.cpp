/*
 * Puts the on-screen controls where the preferences say and, on the editor screen, lets the
 * pointer drag them. Start reads the stored places only while the resetMobile flag is non-zero;
 * the editor raises that flag itself, and its Update then writes the local position of every
 * control present, each frame. A press chooses dragObject, the following frames move it, and the
 * release hands it to SettleDropped before the index is cleared.
 */
#include "src/frontend/CustomizeControlsUI.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
    engine::Vector2 position;
    bool down = false, released = false;
};
Pointer ReadPointer() {
    Pointer p;
    if (engine::Input::touchCount() > 0) {
        const engine::Touch t = engine::Input::GetTouch(0);
        p.position = t.position;
        p.down = t.phase == engine::TouchPhase::Began;
        // A cancelled touch counts as a release, so a drag the system interrupts still ends.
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
        // With the flag down the controls keep the places the scene gave them; Update then stores
        // those, and the next Start reads them back.
        MyPlayerPrefs::SetInt("resetMobile", 1);
    }
}

void CustomizeControlsUI::Update() {
    if (!isEditable) return;
    const Pointer pointer = ReadPointer();
    const float width = static_cast<float>(engine::Screen::width());
    // The drop is settled before the loop below, so the place stored in this frame is already the
    // settled one.
    if (pointer.released) {
        if (dragObject >= 0) SettleDropped(dragObject);
        dragObject = -1;
    }
    // Runs from the last control to the first: where two lie under the pointer, the later one in
    // the list takes the press, and dragObject is then no longer -1 for the others.
    for (int i = static_cast<int>(objects.size()) - 1; i >= 0; --i) {
        engine::GameObject* o = objects[i].get();
        if (!o) continue;
        const engine::Vector3 at = o->transform().position();
        if (dragObject == -1 && pointer.down) {
            auto* rt = o->GetComponent<engine::RectTransform>();
            const float height = rt ? rt->size().y : 0;
            // The grab circle is a little over half the control's height, scaled by screen width:
            // a height of 190 reaches 100 pixels on a screen 1200 wide and 200 on one 2400 wide.
            const float reach = height / 1.9f * width / 1200;
            if (std::hypot(pointer.position.x - at.x, pointer.position.y - at.y) <= reach) {
                // Remembers where the control was grabbed, so it does not jump to centre itself on
                // the pointer.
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
    // Past the middle, the control waits at its last place until the pointer returns. The pointer
    // decides here; SettleDropped judges by the control's own middle.
    if ((dragObject == 1 && !left) || (dragObject == 2 && left)) return;
    auto& t = objects[dragObject]->transform();
    t.SetPosition({pointer.position.x - dragOffset.x, pointer.position.y - dragOffset.y, t.position().z});
}

void CustomizeControlsUI::SettleDropped(int index) {
    engine::GameObject* moved = index < static_cast<int>(objects.size()) ? objects[index].get() : nullptr;
    if (!moved) return;
    const engine::Rect r = engine::RectOf(*moved).pixelRect();
    std::vector<engine::Rect> taken;
    auto keepClear = [&](engine::GameObject* o) {
        // Inactive objects take up no room.
        if (o && o != moved && o->activeInHierarchy()) taken.push_back(engine::RectOf(*o).pixelRect());
    };
    for (const auto& o : objects) keepClear(o.get());
    for (const auto& o : keepClearOf) keepClear(o.get());
    const float width = static_cast<float>(engine::Screen::width());
    const float height = static_cast<float>(engine::Screen::height());
    auto freeAt = [&](float dx, float dy) {
        const engine::Rect c{r.x + dx, r.y + dy, r.width, r.height};
        if (c.xMin() < 0 || c.yMin() < 0 || c.xMax() > width || c.yMax() > height) return false;
        const float middle = c.x + c.width / 2;
        if ((index == 1 && middle >= width * 0.5f) || (index == 2 && middle < width * 0.5f)) return false;
        for (const engine::Rect& t : taken) {
            const engine::Rect both = c.Intersect(t);
            // Up to half a pixel of overlap is allowed, so controls may stand edge to edge despite
            // rounding.
            if (both.width > 0.5f && both.height > 0.5f) return false;
        }
        return true;
    };
    if (freeAt(0, 0)) return;
    // The nearest free offset on a grid of about 4 pixels on a 720-pixel-high screen.
    const float step = std::max(2.0f, height / 180);
    float bestDx = 0, bestDy = 0, best = std::numeric_limits<float>::infinity();
    for (float dy = -height; dy <= height; dy += step)
        for (float dx = -width; dx <= width; dx += step) {
            const float d = dx * dx + dy * dy;
            // The distance is compared first, so the costlier overlap test runs only for offsets
            // that could win.
            if (d < best && freeAt(dx, dy)) {
                best = d;
                bestDx = dx;
                bestDy = dy;
            }
        }
    if (!std::isfinite(best)) return;  // nowhere free: it stays where it was dropped
    engine::Transform& t = moved->transform();
    const engine::Vector3 at = t.position();
    t.SetPosition({at.x + bestDx, at.y + bestDy, at.z});
}

// Lowers the flag and reloads the screen, so the new Start ignores the stored places. The keys are
// not erased; the editor's Update overwrites them.
void CustomizeControlsUI::ResetDefault() {
    MyPlayerPrefs::SetInt("resetMobile", 0);
    gameObject().world().LoadScene(gameObject().world().activeSceneIndex());
}

void CustomizeControlsUI::ChangeScene(int index) { gameObject().world().LoadScene(index); }

}  // namespace kestrune
