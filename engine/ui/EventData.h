#pragma once

#include "engine/math/Vector.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"

namespace engine {

// One pointer (the mouse, id −1, or a finger, by its id) as the event system tracks it.
struct PointerEventData {
    int pointerId = -1;
    Vector2 position;  // pixels, origin bottom left
    Vector2 delta;     // since the last frame
    Vector2 pressPosition;
    Vector2 scrollDelta;                    // wheel notches, y up
    Ref<GameObject> pointerCurrentRaycast;  // the object under the pointer
    Ref<GameObject> pointerEnter;           // the object the pointer is over, for enter and exit
    Ref<GameObject> pointerPress;           // receives up and click
    Ref<GameObject> rawPointerPress;        // what was hit at the press
    Ref<GameObject> pointerDrag;            // receives the drag events
    bool eligibleForClick = false;
    bool dragging = false;
    bool useDragThreshold = true;
};

// Components implement these to receive pointer events on their object. The event goes to the
// nearest object, from the one hit upward, that has a handler, and to every handler on it.
struct IPointerDownHandler {
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& eventData) = 0;
};
struct IPointerUpHandler {
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& eventData) = 0;
};
// The pointer came over the object or one of its children (the mouse, or a finger at its press).
struct IPointerEnterHandler {
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& eventData) = 0;
};
struct IPointerExitHandler {
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& eventData) = 0;
};
// Down and up on the same object.
struct IPointerClickHandler {
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& eventData) = 0;
};
// At the press, before any drag: a handler may turn off the drag threshold.
struct IInitializePotentialDragHandler {
    virtual ~IInitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData& eventData) = 0;
};
struct IBeginDragHandler {
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& eventData) = 0;
};
struct IDragHandler {
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& eventData) = 0;
};
struct IEndDragHandler {
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& eventData) = 0;
};
struct IScrollHandler {
    virtual ~IScrollHandler() = default;
    virtual void OnScroll(PointerEventData& eventData) = 0;
};
// currentSelectedGameObject changed to or away from this object.
struct ISelectHandler {
    virtual ~ISelectHandler() = default;
    virtual void OnSelect() = 0;
};
struct IDeselectHandler {
    virtual ~IDeselectHandler() = default;
    virtual void OnDeselect() = 0;
};

}  // namespace engine
