#pragma once

#include "engine/scene/Event.h"
#include "engine/ui/Selectable.h"

namespace engine {

// An on/off switch; a click flips it. Its graphic (a checkmark) shows while it is on.
class Toggle final : public Selectable, public IPointerClickHandler {
public:
    Ref<Graphic> graphic;
    Event<bool> onValueChanged;

    bool isOn() const { return on; }
    void SetIsOn(bool value);
    void SetIsOnWithoutNotify(bool value);

    void OnPointerClick(PointerEventData& eventData) override;
    void OnEnable() override { UpdateVisuals(); }
    void UpdateVisuals() override;

private:
    bool on = true;
};

}  // namespace engine
