/*
 * Turns typed characters into edits of one filtered string and tells listeners about them. Gaining
 * focus takes two steps: ActivateInputField only records the request, and CompleteActivation later
 * grants it and selects the object. While focused, ProcessInput edits a copy, stores it, refreshes
 * the label and notifies; a return ends the edit. Text set from code passes through the same
 * Filter as typing.
 */
#include "engine/ui/InputField.h"

#include "engine/input/Input.h"
#include "engine/render/Font.h"
#include "engine/scene/World.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Text.h"

namespace engine {
namespace {

// Length of the well-formed UTF-8 sequence at s[i], or 0 when it is malformed or cut off.
std::size_t SequenceLength(std::string_view s, std::size_t i) {
    std::size_t end = i;
    // U+FFFD reports bad bytes but is also a character of its own; comparing with its encoding
    // tells the two apart.
    const bool valid = Font::NextCodepoint(s, end) != 0xFFFD || s.substr(i, end - i) == "\xEF\xBF\xBD";
    return valid ? end - i : 0;
}

void EraseLastCharacter(std::string& s) {
    while (!s.empty()) {
        // Continuation bytes have the form 10xxxxxx, so bytes are removed up to and including the
        // lead byte: a two-byte é goes in one step.
        bool continuation = (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80;
        s.pop_back();
        if (!continuation) break;
    }
}

}  // namespace

std::string InputField::Filter(std::string_view in) const {
    std::string out;
    std::size_t chars = 0;
    for (std::size_t i = 0; i < in.size();) {
        std::size_t n = SequenceLength(in, i);
        if (n == 0) {  // malformed bytes are dropped
            ++i;
            continue;
        }
        std::string_view ch = in.substr(i, n);
        i += n;
        // The limit counts accepted characters, not bytes, so dropped ones use up none of it.
        if (characterLimit > 0 && chars >= static_cast<std::size_t>(characterLimit)) break;
        if (n == 1 && (static_cast<unsigned char>(ch[0]) < 0x20 || ch[0] == 0x7F)) continue;
        char c = ch[0];
        bool digit = n == 1 && c >= '0' && c <= '9';
        switch (contentType) {
            case ContentType::Standard:
                break;
            case ContentType::IntegerNumber:
                // The continue skips the character in the outer loop. A minus passes only while
                // nothing has been accepted: "a-5" becomes "-5", and "5-" becomes "5".
                if (!digit && !(c == '-' && out.empty())) continue;
                break;
            case ContentType::DecimalNumber:
                // Only the first point is kept: "1.2.3" becomes "1.23".
                if (!digit && !(c == '-' && out.empty()) && !(c == '.' && out.find('.') == std::string::npos)) continue;
                break;
        }
        out += ch;
        ++chars;
    }
    return out;
}

void InputField::SetTextWithoutNotify(std::string t) {
    value = Filter(t);
    UpdateLabel();
}

void InputField::SetText(std::string t) {
    std::string before = value;
    SetTextWithoutNotify(std::move(t));
    // The comparison uses the filtered text, so input that filters down to the old value raises no
    // event.
    if (value != before) onValueChanged.Invoke(value);
}

void InputField::UpdateLabel() {
    if (textComponent) textComponent->text = value;
    if (placeholder) placeholder->SetEnabled(value.empty());
}

void InputField::ActivateInputField() {
    if (!IsInteractable() || focused) return;
    pendingActivation = true;
}

void InputField::CompleteActivation() {
    if (!pendingActivation) return;
    // Cleared before the check, so a request on a field that is no longer interactable is dropped,
    // not retried later.
    pendingActivation = false;
    if (!IsInteractable()) return;
    // Set before selecting, so an OnSelect raised by the selection finds the field focused and
    // leaves no new request pending.
    focused = true;
    // One field takes the keyboard at a time: selecting this one ends the edit of any other.
    gameObject().world().Service<EventSystem>().SetSelectedGameObject(&gameObject());
}

void InputField::DeactivateInputField() {
    pendingActivation = false;
    if (!focused) return;
    // Cleared before the event, so a listener that deactivates the field again does not raise
    // onEndEdit twice.
    focused = false;
    onEndEdit.Invoke(value);
}

void InputField::OnPointerClick(PointerEventData&) { ActivateInputField(); }

void InputField::OnEnable() {
    gameObject().world().Service<EventSystem>().AddInputField(this);
    UpdateLabel();
}

void InputField::OnDisable() {
    Selectable::OnDisable();
    // While the field is being destroyed (a scene unloading), its listeners may already be gone:
    // the edit ends without onEndEdit.
    if (isDestroying()) {
        focused = pendingActivation = false;
    } else {
        DeactivateInputField();
    }
    if (auto* es = gameObject().world().FindService<EventSystem>()) es->RemoveInputField(this);
}

void InputField::ProcessInput(const InputState& input) {
    if (!focused) return;
    if (!IsInteractable()) {
        DeactivateInputField();
        return;
    }
    std::string_view typed = input.inputString();
    bool typedBackspace = typed.find('\b') != std::string_view::npos;
    bool typedReturn = typed.find_first_of("\r\n") != std::string_view::npos;
    std::string edited = value;
    bool submit = false;
    for (std::size_t i = 0; i < typed.size() && !submit;) {
        std::size_t n = SequenceLength(typed, i);
        if (n == 0) {
            ++i;
            continue;
        }
        std::string_view ch = typed.substr(i, n);
        i += n;
        if (ch == "\r" || ch == "\n")
            submit = true;
        else if (ch == "\b") {
            if (!readOnly) EraseLastCharacter(edited);
        } else if (!readOnly) {
            std::string grown = edited + std::string(ch);
            // A character is kept only if the whole grown text survives the filter. With a limit
            // of 3, "123" plus "4" filters back to "123" and is refused.
            if (std::string accepted = Filter(grown); accepted == grown) edited = std::move(grown);
        }
    }
    // Sources that report the editing keys only as keys.
    if (!typedBackspace && !readOnly && input.GetKeyDown(KeyCode::Backspace)) EraseLastCharacter(edited);
    if (!typedReturn && input.GetKeyDown(KeyCode::Return)) submit = true;
    if (edited != value) {
        value = std::move(edited);
        UpdateLabel();
        onValueChanged.Invoke(value);
    }
    // Ending comes last, so listeners get onValueChanged with the final text before onEndEdit.
    if (submit) DeactivateInputField();
}

}  // namespace engine
