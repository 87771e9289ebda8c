/*
 * Turns each frame's touches, mouse state and typing into calls on the handler interfaces of UI
 * objects. A held pointer has a record in pointers, under its finger id or -1 for the mouse, which
 * passes through Press, Move and Release and is then erased. Targets come from RaycastAll, which
 * walks the canvas layers, and PointerTarget, which passes over controls that are not
 * interactable. Canvases and input fields are held as raw pointers, so they must be removed before
 * they are destroyed.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiWalk.h"

namespace engine {

EventSystem* EventSystem::current() {
    World* w = World::current();
    return w ? &w->Service<EventSystem>() : nullptr;
}

void EventSystem::AddCanvas(Canvas* canvas) {
    if (std::find(canvases.begin(), canvases.end(), canvas) == canvases.end()) canvases.push_back(canvas);
}
void EventSystem::RemoveCanvas(Canvas* canvas) { std::erase(canvases, canvas); }
void EventSystem::AddInputField(InputField* field) {
    if (std::find(inputFields.begin(), inputFields.end(), field) == inputFields.end()) inputFields.push_back(field);
}
void EventSystem::RemoveInputField(InputField* field) { std::erase(inputFields, field); }

std::vector<Canvas*> EventSystem::Layers() const {
    std::vector<Canvas*> out;
    for (Canvas* c : canvases)
        if (c->isActiveAndEnabled() && c->isLayer()) out.push_back(c);
    // The sort must be stable: AddCanvas appends, so canvases with equal sortingOrder keep the
    // order in which they were added. The last layer is the topmost.
    std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return out;
}

namespace {
// The first enabled control from the object upward, which decides whether the object takes events.
Selectable* OwningSelectable(GameObject* o) {
    // Disabled controls are passed over, so an enabled control further up can still decide for the
    // object.
    for (; o; o = o->transform().parent() ? &o->transform().parent()->gameObject() : nullptr)
        for (Selectable* s : o->GetComponents<Selectable>())
            if (s->isActiveAndEnabled()) return s;
    return nullptr;
}
}  // namespace

std::vector<EventSystem::RaycastResult> EventSystem::RaycastAll(Vector2 point) {
    // Hits are collected in drawing order (bottom first) and reversed; a clip stack mirrors the masks.
    std::vector<RaycastResult> out;
    // Each entry is already cut by the masks above it, so testing the last one covers the whole
    // stack. It starts empty for each layer.
    std::vector<Rect> clips;
    for (Canvas* c : Layers()) {
        clips.clear();
        detail::UiWalker::Walk(
            *c,
            [&](detail::UiNode& n) {
                if (!clips.empty() && !clips.back().Contains(point)) return false;
                if (!n.rect) return true;
                if (n.pixelRect.Contains(point))
                    for (Graphic* g : n.graphics)
                        if (g->raycastTarget && g->isActiveAndEnabled()) out.push_back({n.object, g});
                // Pushed after the node's own graphics were tested, so a mask clips what is below
                // it but not itself. The leaving callback pops under the same condition, which
                // keeps the stack in step with the walk.
                if (n.mask && n.mask->isActiveAndEnabled())
                    clips.push_back(clips.empty() ? n.pixelRect : clips.back().Intersect(n.pixelRect));
                return true;
            },
            [&](detail::UiNode& n) {
                if (n.rect && n.mask && n.mask->isActiveAndEnabled()) clips.pop_back();
            });
    }
    std::reverse(out.begin(), out.end());
    return out;
}

GameObject* EventSystem::PointerTarget(Vector2 point) {
    for (const RaycastResult& hit : RaycastAll(point)) {
        Selectable* s = OwningSelectable(hit.gameObject);
        // A control that is not interactable lets the pointer through to what lies behind it. A
        // hit without any control above it, such as a plain image, is still returned and so blocks
        // what is behind.
        if (s && !s->interactable) continue;
        return hit.gameObject;
    }
    return nullptr;
}

bool EventSystem::IsPointerOverGameObject(int pointerId) {
    // Uses the full hit list, not PointerTarget, so controls that are not interactable count as
    // well. A finger id that is not among the current touches gives false.
    if (pointerId < 0) return !RaycastAll(world.input().mousePosition()).empty();
    for (const Touch& t : world.input().touches())
        if (t.fingerId == pointerId) return !RaycastAll(t.position).empty();
    return false;
}

void EventSystem::SetSelectedGameObject(GameObject* object) {
    if (selected.get() == object) return;
    GameObject* old = selected.get();
    // Stored before any handler runs, so OnDeselect already sees the new selection. If that
    // handler selects something else, the check below keeps OnSelect from reaching an object that
    // is no longer selected.
    selected = object;
    if (old) Execute<IDeselectHandler>(old, [](IDeselectHandler& h) { h.OnDeselect(); });
    if (object && selected.get() == object) Execute<ISelectHandler>(object, [](ISelectHandler& h) { h.OnSelect(); });
}

void EventSystem::UpdateHover(PointerEventData& p, GameObject* target) {
    GameObject* old = p.pointerEnter.get();
    if (old == target) return;
    auto chain = [](GameObject* o) {
        std::vector<Ref<GameObject>> out;
        for (; o; o = o->transform().parent() ? &o->transform().parent()->gameObject() : nullptr) out.emplace_back(o);
        return out;
    };
    // Only the difference between the two parent chains is notified. Moving from A to B inside the
    // same panel, A gets an exit and B an enter, while the panel gets neither. The chains hold
    // Refs, tested before each call, because a handler may destroy objects further along.
    std::vector<Ref<GameObject>> before = chain(old), after = chain(target);
    auto contains = [](const std::vector<Ref<GameObject>>& v, const Ref<GameObject>& o) {
        return std::find(v.begin(), v.end(), o) != v.end();
    };
    p.pointerEnter = target;
    for (auto& o : before)
        if (o && !contains(after, o))
            Execute<IPointerExitHandler>(o.get(), [&p](IPointerExitHandler& h) { h.OnPointerExit(p); });
    for (auto& o : after)
        if (o && !contains(before, o))
            Execute<IPointerEnterHandler>(o.get(), [&p](IPointerEnterHandler& h) { h.OnPointerEnter(p); });
}

void EventSystem::Press(PointerEventData& p, Vector2 position) {
    p.delta = {};
    p.position = p.pressPosition = position;
    GameObject* go = PointerTarget(position);
    p.pointerCurrentRaycast = go;

    // A press on something without a select handler, or on nothing, gives null here and so clears
    // the selection.
    GameObject* toSelect = GetEventHandler<ISelectHandler>(go);
    if (toSelect != selected.get()) SetSelectedGameObject(toSelect);

    // The nearest object with a down handler takes the press; only if there is none does the
    // nearest click handler take it. Release compares its click target with this object.
    GameObject* press = ExecuteHierarchy<IPointerDownHandler>(go, [&p](IPointerDownHandler& h) { h.OnPointerDown(p); });
    if (!press) press = GetEventHandler<IPointerClickHandler>(go);
    p.pointerPress = press;
    p.rawPointerPress = go;
    p.eligibleForClick = true;
    p.dragging = false;
    p.useDragThreshold = true;
    p.pointerDrag = GetEventHandler<IDragHandler>(go);
    // Comes after useDragThreshold was set back to true, so a handler that turns it off does so
    // for this press only.
    if (p.pointerDrag)
        Execute<IInitializePotentialDragHandler>(
            p.pointerDrag.get(), [&p](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(p); });
}

void EventSystem::Move(PointerEventData& p, Vector2 position) {
    p.delta = position - p.position;
    p.position = position;
    if (!p.pointerDrag || p.delta == Vector2::zero()) return;
    if (!p.dragging) {
        // Distance is measured from the press, not from the last frame, so slow movement adds up.
        // With a threshold of 10 and steps of 4 pixels in one direction, the drag begins on the
        // third step, at 12.
        if (p.useDragThreshold && Vector2::Distance(position, p.pressPosition) < pixelDragThreshold) return;
        Execute<IBeginDragHandler>(p.pointerDrag.get(), [&p](IBeginDragHandler& h) { h.OnBeginDrag(p); });
        p.dragging = true;
        // A drag taken by another object (a list scrolled by a press on one of its rows) ends the press.
        if (p.pointerPress && p.pointerPress != p.pointerDrag) {
            Execute<IPointerUpHandler>(p.pointerPress.get(), [&p](IPointerUpHandler& h) { h.OnPointerUp(p); });
            p.eligibleForClick = false;
            p.pointerPress = nullptr;
        }
    }
    Execute<IDragHandler>(p.pointerDrag.get(), [&p](IDragHandler& h) { h.OnDrag(p); });
}

void EventSystem::Release(PointerEventData& p, Vector2 position, bool allowClick) {
    p.delta = position - p.position;
    p.position = position;
    GameObject* go = PointerTarget(position);
    p.pointerCurrentRaycast = go;
    if (GameObject* press = p.pointerPress.get()) {
        // The up event goes to the pressed object wherever the pointer is now; a click also needs
        // the pointer to be over that object's click target. A press ended by a drag has no
        // pointerPress left and gets no second up event.
        Execute<IPointerUpHandler>(press, [&p](IPointerUpHandler& h) { h.OnPointerUp(p); });
        if (allowClick && p.eligibleForClick && GetEventHandler<IPointerClickHandler>(go) == press)
            Execute<IPointerClickHandler>(press, [&p](IPointerClickHandler& h) { h.OnPointerClick(p); });
    }
    if (p.dragging && p.pointerDrag)
        Execute<IEndDragHandler>(p.pointerDrag.get(), [&p](IEndDragHandler& h) { h.OnEndDrag(p); });
    p.pointerPress = p.rawPointerPress = p.pointerDrag = nullptr;
    p.eligibleForClick = p.dragging = false;
}

void EventSystem::ProcessTouches() {
    // Copied, because the handlers called in the loop run arbitrary code while it is being read.
    const std::vector<Touch> touches = world.input().touches();
    std::vector<int> seen;
    for (const Touch& t : touches) {
        seen.push_back(t.fingerId);
        auto it = pointers.find(t.fingerId);
        bool ending = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        if (it == pointers.end()) {
            if (ending) continue;  // never saw it held
            PointerEventData& p = pointers[t.fingerId];
            p.pointerId = t.fingerId;
            Press(p, t.position);
            UpdateHover(p, p.pointerCurrentRaycast.get());
            continue;
        }
        if (ending) {
            // A cancelled touch still gets its up and end-drag events, but no click.
            Release(it->second, t.position, t.phase == TouchPhase::Ended);
            UpdateHover(it->second, nullptr);
            pointers.erase(it);
        } else {
            Move(it->second, t.position);
        }
    }
    // A finger that vanished without ending is let go without a click, so nothing stays pressed.
    for (auto it = pointers.begin(); it != pointers.end();) {
        // The mouse shares this map under -1 and is never in seen, so negative ids are left alone
        // here.
        if (it->first >= 0 && std::find(seen.begin(), seen.end(), it->first) == seen.end()) {
            Release(it->second, it->second.position, false);
            UpdateHover(it->second, nullptr);
            it = pointers.erase(it);
        } else {
            ++it;
        }
    }
}

void EventSystem::ProcessMouse() {
    const InputState& in = world.input();
    // Touch screens may also report the mouse; while fingers are down only the fingers count.
    if (in.touchCount() > 0) return;
    Vector2 pos = in.mousePosition();
    bool down = in.GetMouseButton(0);
    // Hover follows the mouse; it is looked up again only when the mouse moved.
    if (!mouseSeen || pos != mouseHover.position || in.GetMouseButtonDown(0) || in.GetMouseButtonUp(0)) {
        mouseSeen = true;
        mouseHover.pointerId = -1;
        mouseHover.delta = pos - mouseHover.position;
        mouseHover.position = pos;
        UpdateHover(mouseHover, PointerTarget(pos));
    }
    auto it = pointers.find(-1);
    // The record itself tells whether the button was held before: down without one is a press,
    // down with one a move, and up with one a release.
    if (down && it == pointers.end()) {
        PointerEventData& p = pointers[-1];
        p.pointerId = -1;
        Press(p, pos);
    } else if (down) {
        Move(it->second, pos);
    } else if (it != pointers.end()) {
        Release(it->second, pos, true);
        pointers.erase(it);
    }
    if (float wheel = in.raw().scroll; wheel != 0) {
        // A temporary record is used, so scrolling during a press or drag leaves the state of the
        // held pointer untouched.
        PointerEventData p;
        p.pointerId = -1;
        p.position = pos;
        p.scrollDelta = {0, wheel};
        ExecuteHierarchy<IScrollHandler>(PointerTarget(pos), [&p](IScrollHandler& h) { h.OnScroll(p); });
    }
}

void EventSystem::ProcessTyping() {
    // Copied into Refs, because processing a field may add or remove fields, which would upset a
    // loop over inputFields, or destroy one still to come.
    std::vector<Ref<InputField>> fields(inputFields.begin(), inputFields.end());
    for (auto& f : fields)
        if (f && f->isFocused()) f->ProcessInput(world.input());
    // Activation takes effect after this frame's typing, so the key that opened a field is not typed into it.
    for (auto& f : fields)
        if (f) f->CompleteActivation();
}

void EventSystem::BeforeLateUpdate() {
    // Pointers go first, so a selection changed by a press is in place before the typing of the
    // same frame is handed out.
    ProcessTouches();
    ProcessMouse();
    ProcessTyping();
}

}  // namespace engine
