#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Rect.h"
#include "engine/math/Vector.h"
#include "engine/scene/GameObject.h"
#include "src/assets/AssetFile.h"

namespace engine {
class Transform;
}  // namespace engine

namespace kestrune {

// One control of the match HUD as assets/ui/hud.json describes it.
struct HudElement {
    enum class Kind { Object, Image, RawImage, Text, Button, InputField, Dropdown, Toggle, Slider };
    // A dropdown's entries: the text shown, its Chinese wording, and the id it stands for.
    struct Option {
        std::string text;
        std::string chinese;
        int id = 0;
    };
    std::string id;
    std::string parent;  // empty: the canvas
    Kind kind = Kind::Object;
    bool fill = false;  // covers the parent; position then shifts it
    engine::Vector2 anchor{0.5f, 0.5f};
    std::optional<engine::Vector2> pivot;
    engine::Vector2 position;
    engine::Vector2 size{100, 100};
    engine::Color color = engine::Color::white();
    std::string text;
    std::string chinese;
    int fontSize = 14;
    int align = 4;  // engine::TextAnchor, middle centre
    bool enabled = true;
    bool active = true;
    bool raycast = true;
    int characterLimit = 0;
    engine::Vector2 range{0, 1};  // a slider's lowest and highest value
    std::vector<Option> options;
    // A picture drawn in code (TouchSprites) on an image or a button's face; empty: none.
    std::string sprite;
    // A button's label: its colour and where it sits (insets from the left, bottom, right and top).
    engine::Color textColor = engine::Color::black();
    std::optional<engine::Rect> textArea;
    // Where the control goes instead on a handheld, whose thumbs need some places free; each part
    // left out keeps the element's own.
    struct Placement {
        std::optional<engine::Vector2> anchor, pivot, position, size;
    };
    std::optional<Placement> handheld;
};

AssetResult<std::vector<HudElement>> ParseHudElements(const nlohmann::json& json, const std::string& file);
AssetResult<std::vector<HudElement>> LoadHudAsset(const std::string& path);
// Builds the controls under the canvas; returns them by id.
std::map<std::string, engine::GameObject*> BuildHudElements(engine::Transform& canvas,
                                                            const std::vector<HudElement>& elements);

// The element with this id, or null.
const HudElement* FindHudElement(const std::vector<HudElement>& elements, std::string_view id);
// Empty when the elements hold `id` of `kind`; else the message a loader returns, naming the file and
// who needs the element ("the HUD", "the loadout screen").
std::string CheckHudRole(const std::vector<HudElement>& elements, std::string_view id, HudElement::Kind kind,
                         const std::string& file, std::string_view needer);

// The component T of the built control `id`, or null.
template <class T>
T* BuiltComponent(const std::map<std::string, engine::GameObject*>& built, const std::string& id) {
    auto it = built.find(id);
    return it == built.end() ? nullptr : it->second->GetComponent<T>();
}

}  // namespace kestrune
