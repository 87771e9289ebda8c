#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Rect.h"
#include "engine/render/Painter2D.h"
#include "engine/render/Texture.h"

namespace engine {

class World;
class Transform;
class GameObject;
class RectTransform;
class Canvas;
class Text;
class Image;
class RawImage;
class Button;
class Toggle;
class Slider;
class Dropdown;
class InputField;
class ScrollRect;

// One-line builders for the menus and HUDs made in code.
namespace ui {

// Where a control goes in its parent, in the parent's units. A Rect converts to a placement from
// the parent's bottom-left corner (x, y, width, height) with the pivot at the rectangle's centre.
struct Layout {
    Vector2 anchorMin{0, 0};
    Vector2 anchorMax{0, 0};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 position;        // anchoredPosition
    Vector2 size{100, 100};  // sizeDelta

    Layout() = default;
    Layout(const Rect& r) : position{r.x + r.width * 0.5f, r.y + r.height * 0.5f}, size{r.width, r.height} {}
    // Pinned to one point of the parent, e.g. {1, 1} for the top-right corner; the pivot defaults to the same point.
    static Layout Anchored(Vector2 anchor, Vector2 position, Vector2 size);
    static Layout Anchored(Vector2 anchor, Vector2 position, Vector2 size, Vector2 pivot);
    // The parent's whole rectangle less the insets.
    static Layout Fill(float left = 0, float bottom = 0, float right = 0, float top = 0);
    // Centred in the parent.
    static Layout Centered(Vector2 size, Vector2 offset = {});

    void ApplyTo(RectTransform& rt) const;
};

// A root canvas named name (the game's popups look for the one named "Canvas"). referenceWidth 0
// keeps one unit per pixel; 1200 scales positions tuned for 1200-pixel-wide screens.
Canvas* MakeCanvas(World& world, std::string name = "Canvas", int sortingOrder = 0, float referenceWidth = 0);
// An empty object with a rectangle (a panel to group controls).
RectTransform* MakeObject(Transform& parent, std::string name, const Layout& layout);
// The same without a parent: the root of a template (a popup) placed under a canvas when spawned.
// Its layout applies against the parent it is spawned under.
RectTransform* MakeObject(World& world, std::string name, const Layout& layout);
// Labels do not catch the pointer (raycastTarget false), so they never block what lies below.
Text* MakeText(Transform& parent, std::string name, const Layout& layout, std::string text, int fontSize = 14,
               TextAnchor alignment = TextAnchor::MiddleCenter, Color color = Color::white());
Image* MakeImage(Transform& parent, std::string name, const Layout& layout, Color color = Color::white(),
                 Sprite sprite = {});
RawImage* MakeRawImage(Transform& parent, std::string name, const Layout& layout, std::shared_ptr<Texture> texture);
// An image with a button and a child label "Text"; the image is the button's targetGraphic.
Button* MakeButton(Transform& parent, std::string name, const Layout& layout, std::string label,
                   std::function<void()> onClick = {}, int fontSize = 14);
// A toggle with a box ("Background", its "Checkmark") at the left and a label "Text".
Toggle* MakeToggle(Transform& parent, std::string name, const Layout& layout, std::string label, bool isOn,
                   int fontSize = 14);
// A horizontal slider: "Background", "Fill Area"/"Fill" and "Handle Slide Area"/"Handle".
Slider* MakeSlider(Transform& parent, std::string name, const Layout& layout, float minValue, float maxValue,
                   float value);
// A dropdown with caption "Label" and an option list template ("Template", holding
// "Viewport"/"Content"/"Item" with "Item Label") that opens below it and scrolls when long.
Dropdown* MakeDropdown(Transform& parent, std::string name, const Layout& layout,
                       const std::vector<std::string>& options, int fontSize = 14);
// A text entry with "Placeholder" and "Text" labels.
InputField* MakeInputField(Transform& parent, std::string name, const Layout& layout, std::string placeholder = {},
                           int fontSize = 14);
// A vertical scroll view: "Viewport" (clipping) and "Content" of the given height, pinned to the top.
ScrollRect* MakeScrollView(Transform& parent, std::string name, const Layout& layout, float contentHeight);
// The label of a control made by these builders (its "Text" or "Label" child), or null.
Text* LabelOf(const GameObject& control);

}  // namespace ui
}  // namespace engine
