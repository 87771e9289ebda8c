/*
 * Answers where a canvas stands in the hierarchy and how many pixels one of its units takes, and
 * keeps it in the event system's list while it is enabled. Parents are walked anew on each query,
 * so moving a canvas needs no bookkeeping here.
 */
#include "engine/ui/Canvas.h"

#include "engine/platform/Screen.h"
#include "engine/scene/World.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIPainter.h"

namespace engine {

bool Canvas::isRootCanvas() const {
    for (Transform* t = transform().parent(); t; t = t->parent())
        if (t->gameObject().GetComponent<Canvas>()) return false;
    return true;
}

Canvas* Canvas::rootCanvas() const {
    Canvas* found = const_cast<Canvas*>(this);
    for (Transform* t = transform().parent(); t; t = t->parent())
        if (auto* c = t->gameObject().GetComponent<Canvas>()) found = c;
    return found;
}

bool Canvas::StartsLayer(const GameObject& object) {
    Canvas* c = object.GetComponent<Canvas>();
    return c && c->isActiveAndEnabled() && c->overrideSorting && !c->isRootCanvas();
}

// A referenceHeight of 720 on a screen 1080 pixels high gives 1.5. A screen size of zero falls
// through to 1, so the result is never zero.
float Canvas::scaleFactor() const {
    const Canvas* root = rootCanvas();
    if (root->referenceHeight > 0 && Screen::height() > 0)
        return static_cast<float>(Screen::height()) / root->referenceHeight;
    if (root->referenceWidth > 0 && Screen::width() > 0)
        return static_cast<float>(Screen::width()) / root->referenceWidth;
    return 1.0f;
}

void Canvas::OnEnable() {
    RectOf(gameObject());
    World& w = gameObject().world();
    w.Service<UIPainter>();
    w.Service<EventSystem>().AddCanvas(this);
}

void Canvas::OnDisable() {
    if (auto* es = gameObject().world().FindService<EventSystem>()) es->RemoveCanvas(this);
}

}  // namespace engine
