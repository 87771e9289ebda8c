#pragma once

#include <map>
#include <vector>

#include "engine/scene/World.h"
#include "engine/ui/EventData.h"

namespace engine {

class Canvas;
class Graphic;
class InputField;

// Routes the mouse and every touch (several fingers at once) to the UI: each pointer goes to the
// topmost raycast target under it, by canvas sorting order and then drawing order; a control
// that is not interactable lets it through. Pointer down, up, click (down and up on the same
// object), drag and wheel events, and the selected object (focus of text input). Runs after the
// frame updates, so a press shows until the next frame update has seen it.
class EventSystem final : public WorldSystem {
public:
    explicit EventSystem(World& world) : world(world) {}
    SystemOrder order() const override { return SystemOrder::Events; }
    // The current world's event system.
    static EventSystem* current();

    struct RaycastResult {
        GameObject* gameObject = nullptr;
        Graphic* graphic = nullptr;
    };

    float pixelDragThreshold = 10;

    void BeforeLateUpdate() override;

    GameObject* currentSelectedGameObject() const { return selected.get(); }
    void SetSelectedGameObject(GameObject* object);
    // Whether the mouse (id −1) or the finger with this id is over a raycast target.
    bool IsPointerOverGameObject(int pointerId = -1);
    // Every raycast target under the point, topmost first.
    std::vector<RaycastResult> RaycastAll(Vector2 screenPosition);
    // The object a press at this point goes to (skipping controls that are not interactable).
    GameObject* PointerTarget(Vector2 screenPosition);

    // Canvases drawn and hit-tested as layers, bottom first.
    std::vector<Canvas*> Layers() const;
    void AddCanvas(Canvas* canvas);
    void RemoveCanvas(Canvas* canvas);
    void AddInputField(InputField* field);
    void RemoveInputField(InputField* field);

    // The nearest object from `object` upward with an enabled handler of I.
    template <class I>
    static GameObject* GetEventHandler(GameObject* object) {
        for (GameObject* o = object; o; o = o->transform().parent() ? &o->transform().parent()->gameObject() : nullptr)
            if (HasHandler<I>(*o)) return o;
        return nullptr;
    }
    // Calls f on every enabled handler of I on the object; exceptions are caught per component.
    template <class I, class F>
    static bool Execute(GameObject* object, F&& f) {
        if (!object) return false;
        std::vector<std::pair<Component*, I*>> handlers;
        for (const auto& c : object->components())
            if (auto* h = dynamic_cast<I*>(c.get()); h && c->isActiveAndEnabled() && !c->isDestroying())
                handlers.emplace_back(c.get(), h);
        for (auto& [c, h] : handlers) {
            Ref<Component> alive(c);
            if (alive) object->world().Guard(c, "UI event", [&] { f(*h); });
        }
        return !handlers.empty();
    }
    template <class I, class F>
    static GameObject* ExecuteHierarchy(GameObject* object, F&& f) {
        GameObject* target = GetEventHandler<I>(object);
        Execute<I>(target, f);
        return target;
    }

private:
    template <class I>
    static bool HasHandler(const GameObject& o) {
        for (const auto& c : o.components())
            if (dynamic_cast<I*>(c.get()) && c->isActiveAndEnabled() && !c->isDestroying()) return true;
        return false;
    }

    void UpdateHover(PointerEventData& p, GameObject* target);
    void Press(PointerEventData& p, Vector2 position);
    void Move(PointerEventData& p, Vector2 position);
    void Release(PointerEventData& p, Vector2 position, bool allowClick);
    void ProcessTouches();
    void ProcessMouse();
    void ProcessTyping();

    World& world;
    std::vector<Canvas*> canvases;  // in the order they were enabled
    std::vector<InputField*> inputFields;
    std::map<int, PointerEventData> pointers;  // held pointers by finger id; −1 the mouse
    PointerEventData mouseHover;
    bool mouseSeen = false;
    Ref<GameObject> selected;
};

}  // namespace engine
