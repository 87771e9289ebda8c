#pragma once

#include <string>

#include "engine/scene/Event.h"
#include "engine/ui/Selectable.h"

namespace engine {

class InputState;
class Text;

// A one-line text entry. Typing (Input::inputString, with '\b' deleting and a return ending the
// edit) reaches it only while it is focused; it takes focus when pressed or through
// ActivateInputField, from the next frame on, so the key that opened it is not typed into it.
// A read-only field can be focused but not changed; one that is not interactable cannot be focused.
class InputField final : public Selectable, public IPointerClickHandler {
public:
    enum class ContentType { Standard, IntegerNumber, DecimalNumber };

    int characterLimit = 0;  // in characters; 0: no limit
    ContentType contentType = ContentType::Standard;
    bool readOnly = false;
    Ref<Text> textComponent;   // shows the text
    Ref<Graphic> placeholder;  // shown while the text is empty
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;

    const std::string& text() const { return value; }
    // Applies the character limit and the content type, then notifies when it changed.
    void SetText(std::string text);
    void SetTextWithoutNotify(std::string text);

    bool isFocused() const { return focused; }
    void ActivateInputField();
    // Ends the edit: onEndEdit when it was focused.
    void DeactivateInputField();

    void OnSelect() override { ActivateInputField(); }
    void OnDeselect() override { DeactivateInputField(); }
    void OnPointerClick(PointerEventData& eventData) override;
    void OnEnable() override;
    void OnDisable() override;

    // Called by the event system each frame.
    void ProcessInput(const InputState& input);
    void CompleteActivation();

private:
    std::string Filter(std::string_view text) const;
    void UpdateLabel();

    std::string value;
    bool focused = false;
    bool pendingActivation = false;
};

}  // namespace engine
