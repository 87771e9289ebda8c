/*
 * Sets the alpha of up to three graphics from the button's state: pointer events change it at
 * once, and Update corrects it every frame. Without a Selectable the button counts as disabled.
 */
#include "src/frontend/MyButton.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

namespace kestrune {

bool MyButton::Interactable() const {
    const auto* s = gameObject().GetComponent<engine::Selectable>();
    return s && s->IsInteractable();
}

void MyButton::SetAlpha(float alpha) {
    for (engine::Graphic* g : {dimText.get(), dimText2.get(), dimImage.get()})
        if (g) g->color.a = alpha;
}

void MyButton::OnPointerDown(engine::PointerEventData&) {
    if (Interactable()) SetAlpha(dimmedAlpha);
}

void MyButton::OnPointerUp(engine::PointerEventData&) {
    if (Interactable()) SetAlpha(litAlpha);
}

void MyButton::Update() {
    // The exact float comparison below works because SetAlpha stored that same constant; dimText
    // stands for all three graphics.
    if (!Interactable())
        SetAlpha(dimmedAlpha);
    else if (dimText && dimText->color.a == dimmedAlpha)
        SetAlpha(litAlpha);
}

}  // namespace kestrune
