#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace kestrune {

// Shows or hides a HUD control by its component; a control the scene does not have is skipped.
inline void SetShown(engine::Component* c, bool shown) {
    if (c) c->SetEnabled(shown);
}

// Removes a control's whole object. It leaves the picture at once: the destruction itself waits for
// the end of the frame, after this frame has been drawn.
inline void RemoveObject(engine::GameObject* o) {
    if (!o) return;
    o->SetActive(false);
    engine::Destroy(o);
}

inline void RemoveObjectOf(engine::Component* c) {
    if (c) RemoveObject(&c->gameObject());
}

}  // namespace kestrune
