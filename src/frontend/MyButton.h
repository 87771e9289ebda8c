#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/ui/EventData.h"

namespace engine {
class Graphic;
class Selectable;
}  // namespace engine

namespace kestrune {

// Dims a button's label and image while it is pressed or disabled. A press dims until the next
// frame update; a disabled button stays dimmed. Only alpha changes, so the colours stay the scene's.
class MyButton final : public engine::Component, public engine::IPointerDownHandler, public engine::IPointerUpHandler {
public:
    static constexpr float dimmedAlpha = 0.75f;
    // Above 1 draws fully opaque.
    static constexpr float litAlpha = 1.2f;

    engine::Ref<engine::Graphic> dimText, dimText2, dimImage;

    void OnPointerDown(engine::PointerEventData&) override;
    void OnPointerUp(engine::PointerEventData&) override;
    void Update() override;

private:
    bool Interactable() const;
    void SetAlpha(float alpha);
};

}  // namespace kestrune
