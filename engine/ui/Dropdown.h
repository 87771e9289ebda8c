#pragma once

#include <string>
#include <vector>

#include "engine/render/Texture.h"
#include "engine/scene/Event.h"
#include "engine/ui/Selectable.h"

namespace engine {

class Image;
class RectTransform;
class Text;

// A choice among options. The caption shows the chosen option. A click opens a list copied from
// the hidden template: the item holding the template's Toggle is repeated once per option, its
// itemText showing the option. Choosing an item sets the value and closes the list; a click
// anywhere else closes it too. Relabelling options keeps the value.
class Dropdown final : public Selectable, public IPointerClickHandler {
public:
    struct OptionData {
        std::string text;
        Sprite image;
        OptionData() = default;
        explicit OptionData(std::string t) : text(std::move(t)) {}
        OptionData(std::string t, Sprite s) : text(std::move(t)), image(std::move(s)) {}
    };

    std::vector<OptionData> options;
    Ref<Text> captionText;
    Ref<Image> captionImage;
    Ref<RectTransform> templateRect;  // inactive; the list is made from it
    Ref<Text> itemText;               // in the template's item
    Ref<Image> itemImage;
    Event<int> onValueChanged;

    int value() const { return current; }
    // Brought into the options' range; shows it and notifies when it changed.
    void SetValue(int value);
    void SetValueWithoutNotify(int value);
    // Shows the chosen option's text (and image) in the caption, after options were changed.
    void RefreshShownValue();
    void AddOptions(const std::vector<std::string>& texts);
    void AddOptionData(const std::vector<OptionData>& more);
    // Removes every option; the value becomes 0.
    void ClearOptions();

    void Show();
    void Hide();
    bool isExpanded() const { return static_cast<bool>(list); }

    void OnPointerClick(PointerEventData& eventData) override;
    void OnEnable() override { RefreshShownValue(); }
    void OnDisable() override;

private:
    int Clamp(int value) const;

    int current = 0;
    Ref<GameObject> list;
    Ref<GameObject> blocker;
};

}  // namespace engine
