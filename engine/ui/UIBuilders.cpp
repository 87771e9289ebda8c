/*
 * Assembles UI controls as trees of game objects with their components already linked. A Layout
 * describes where each piece sits, and MakeObject creates the object and applies it; the control
 * builders rest on MakeObject, directly or through MakeImage and MakeText. The builders call one
 * another, so their World::BuildScope objects nest. Child names are part of the contract, since
 * LabelOf finds a control's label by them.
 */
#include "engine/ui/UIBuilders.h"

#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

namespace engine::ui {

Layout Layout::Anchored(Vector2 anchor, Vector2 position, Vector2 size) {
    // The anchor doubles as the pivot: anchor {1, 1} with position {-10, -10} puts the control's
    // top-right corner 10 units inside the parent's.
    return Anchored(anchor, position, size, anchor);
}

Layout Layout::Anchored(Vector2 anchor, Vector2 position, Vector2 size, Vector2 pivot) {
    Layout l;
    // With both anchors on one point, size is the control's own size and does not follow the
    // parent's.
    l.anchorMin = l.anchorMax = anchor;
    l.pivot = pivot;
    l.position = position;
    l.size = size;
    return l;
}

Layout Layout::Fill(float left, float bottom, float right, float top) {
    Layout l;
    l.anchorMin = {0, 0};
    l.anchorMax = {1, 1};
    // With stretched anchors, size is the difference from the parent's size. Fill(10, 2, 25, 2)
    // gives {-35, -4}, and the unequal sides shift the centre by (10 - 25) / 2 = -7.5
    // horizontally. This relies on the default centre pivot.
    l.size = {-(left + right), -(bottom + top)};
    l.position = {(left - right) * 0.5f, (bottom - top) * 0.5f};
    return l;
}

Layout Layout::Centered(Vector2 size, Vector2 offset) { return Anchored({0.5f, 0.5f}, offset, size); }

void Layout::ApplyTo(RectTransform& rt) const {
    rt.anchorMin = anchorMin;
    rt.anchorMax = anchorMax;
    rt.pivot = pivot;
    rt.sizeDelta = size;
    // Comes last because an anchored position is measured from the anchors and pivot, which must
    // be in place first.
    rt.SetAnchoredPosition(position);
}

Canvas* MakeCanvas(World& world, std::string name, int sortingOrder, float referenceWidth) {
    World::BuildScope scope(world);
    GameObject* go = world.CreateObject(std::move(name));
    go->AddComponent<RectTransform>();
    auto* canvas = go->AddComponent<Canvas>();
    canvas->sortingOrder = sortingOrder;
    canvas->referenceWidth = referenceWidth;
    return canvas;
}

RectTransform* MakeObject(Transform& parent, std::string name, const Layout& layout) {
    World& world = parent.gameObject().world();
    World::BuildScope scope(world);
    GameObject* go = world.CreateObject(std::move(name), &parent);
    auto* rt = go->AddComponent<RectTransform>();
    layout.ApplyTo(*rt);
    return rt;
}

RectTransform* MakeObject(World& world, std::string name, const Layout& layout) {
    World::BuildScope scope(world);
    GameObject* go = world.CreateObject(std::move(name));
    auto* rt = go->AddComponent<RectTransform>();
    layout.ApplyTo(*rt);
    return rt;
}

Text* MakeText(Transform& parent, std::string name, const Layout& layout, std::string text, int fontSize,
               TextAnchor alignment, Color color) {
    // The scope inside MakeObject ends when that call returns, so this outer one is needed to
    // cover adding the component and filling in its fields as well.
    World::BuildScope scope(parent.gameObject().world());
    RectTransform* rt = MakeObject(parent, std::move(name), layout);
    auto* t = rt->gameObject().AddComponent<Text>();
    t->text = std::move(text);
    t->fontSize = fontSize;
    t->alignment = alignment;
    t->color = color;
    t->raycastTarget = false;
    return t;
}

Image* MakeImage(Transform& parent, std::string name, const Layout& layout, Color color, Sprite sprite) {
    World::BuildScope scope(parent.gameObject().world());
    RectTransform* rt = MakeObject(parent, std::move(name), layout);
    auto* image = rt->gameObject().AddComponent<Image>();
    image->color = color;
    image->sprite = std::move(sprite);
    return image;
}

RawImage* MakeRawImage(Transform& parent, std::string name, const Layout& layout, std::shared_ptr<Texture> texture) {
    World::BuildScope scope(parent.gameObject().world());
    RectTransform* rt = MakeObject(parent, std::move(name), layout);
    auto* image = rt->gameObject().AddComponent<RawImage>();
    image->texture = std::move(texture);
    return image;
}

Button* MakeButton(Transform& parent, std::string name, const Layout& layout, std::string label,
                   std::function<void()> onClick, int fontSize) {
    World::BuildScope scope(parent.gameObject().world());
    Image* image = MakeImage(parent, std::move(name), layout);
    GameObject& go = image->gameObject();
    auto* button = go.AddComponent<Button>();
    button->targetGraphic = image;
    // Calling an empty std::function throws, so a button without a handler gets no listener.
    if (onClick) button->onClick.AddListener(std::move(onClick));
    MakeText(go.transform(), "Text", Layout::Fill(), std::move(label), fontSize, TextAnchor::MiddleCenter,
             Color::black());
    return button;
}

Toggle* MakeToggle(Transform& parent, std::string name, const Layout& layout, std::string label, bool isOn,
                   int fontSize) {
    World::BuildScope scope(parent.gameObject().world());
    RectTransform* root = MakeObject(parent, std::move(name), layout);
    GameObject& go = root->gameObject();
    auto* toggle = go.AddComponent<Toggle>();
    // The box is a square of at most 24 units, smaller in a short row: a height of 18 gives 18. It
    // is measured after MakeObject has applied the layout, and is not updated if the row is
    // resized later.
    float box = std::min(root->rect().height, 24.0f);
    // Anchor and pivot both sit at the middle of the left edge, which keeps the box flush left and
    // vertically centred.
    Image* background =
        MakeImage(go.transform(), "Background", Layout::Anchored({0, 0.5f}, {0, 0}, {box, box}, {0, 0.5f}));
    Image* check =
        MakeImage(background->transform(), "Checkmark", Layout::Fill(4, 4, 4, 4), Color(0.1f, 0.1f, 0.1f, 1));
    check->raycastTarget = false;
    // Pressing the label flips the toggle too.
    MakeText(go.transform(), "Text", Layout::Fill(box + 6, 0, 0, 0), std::move(label), fontSize, TextAnchor::MiddleLeft)
        ->raycastTarget = true;
    // The box takes the state tint and the checkmark the on/off alpha. They must be separate
    // graphics, because the toggle overwrites the alpha of the one that shows its state.
    toggle->targetGraphic = background;
    toggle->graphic = check;
    // Runs after graphic is linked, so the checkmark shows the starting state at once.
    toggle->SetIsOnWithoutNotify(isOn);
    return toggle;
}

Slider* MakeSlider(Transform& parent, std::string name, const Layout& layout, float minValue, float maxValue,
                   float value) {
    World::BuildScope scope(parent.gameObject().world());
    RectTransform* root = MakeObject(parent, std::move(name), layout);
    GameObject& go = root->gameObject();
    auto* slider = go.AddComponent<Slider>();
    // Fixes the insets at build time: a height of 20 gives insets of 5 and a track 10 units high.
    float h = root->rect().height;
    MakeImage(go.transform(), "Background", Layout::Fill(0, h * 0.25f, 0, h * 0.25f), Color(0.3f, 0.3f, 0.3f, 1));
    RectTransform* fillArea = MakeObject(go.transform(), "Fill Area", Layout::Fill(5, h * 0.25f, 15, h * 0.25f));
    // The negative insets widen the fill by 5 units at each end, so that its leading edge stays
    // under the handle's centre. In a slider 160 wide at half value, the fill ends at 5 + 70 + 5 =
    // 80 and the handle is centred at 10 + 70 = 80.
    Image* fill = MakeImage(fillArea->transform(), "Fill", Layout::Fill(-5, 0, -5, 0), Color(0.85f, 0.85f, 0.85f, 1));
    fill->raycastTarget = false;
    // The insets of 10 are half the handle's width of 20, so the handle stays within the slider at
    // both extremes.
    RectTransform* handleArea = MakeObject(go.transform(), "Handle Slide Area", Layout::Fill(10, 0, 10, 0));
    Image* handle = MakeImage(handleArea->transform(), "Handle", Layout::Fill(0, 0, 0, 0));
    // The slider collapses the handle's horizontal anchors to one point, so the width has to be
    // given here; a height of 0 still stretches to the full area.
    handle->rectTransform().sizeDelta = {20, 0};
    slider->fillRect = &fill->rectTransform();
    slider->handleRect = &handle->rectTransform();
    slider->targetGraphic = handle;
    slider->minValue = minValue;
    slider->maxValue = maxValue;
    // The range must be set before the value: against the default range of 0 to 1, a value of 50
    // would be clamped to 1.
    slider->SetValueWithoutNotify(value);
    return slider;
}

Dropdown* MakeDropdown(Transform& parent, std::string name, const Layout& layout,
                       const std::vector<std::string>& options, int fontSize) {
    World::BuildScope scope(parent.gameObject().world());
    Image* background = MakeImage(parent, std::move(name), layout);
    GameObject& go = background->gameObject();
    auto* dropdown = go.AddComponent<Dropdown>();
    dropdown->targetGraphic = background;
    Text* caption = MakeText(go.transform(), "Label", Layout::Fill(10, 2, 25, 2), "", fontSize, TextAnchor::MiddleLeft,
                             Color::black());
    // A font size of 14 gives rows 28 units high.
    float itemHeight = static_cast<float>(fontSize) + 14;

    // The pivot is on the list's top edge and the anchor on the dropdown's bottom edge, so the
    // list hangs downward; the offset of 2 makes it overlap the dropdown slightly.
    Image* tmpl = MakeImage(go.transform(), "Template", Layout::Anchored({0, 0}, {0, 2}, {0, 150}, {0.5f, 1}));
    // The anchors now span the whole bottom edge, so the width of 0 means as wide as the dropdown.
    tmpl->rectTransform().anchorMax = {1, 0};
    GameObject& tmplGo = tmpl->gameObject();
    auto* scroll = tmplGo.AddComponent<ScrollRect>();
    RectTransform* viewport = MakeObject(tmplGo.transform(), "Viewport", Layout::Fill());
    viewport->gameObject().AddComponent<RectMask2D>();
    // A top pivot on the viewport's top edge means that a taller content extends downward while
    // its first row stays put.
    Layout contentLayout = Layout::Anchored({0, 1}, {0, 0}, {0, itemHeight}, {0.5f, 1});
    contentLayout.anchorMax = {1, 1};
    RectTransform* content = MakeObject(viewport->transform(), "Content", contentLayout);
    scroll->content = content;
    scroll->viewport = viewport;

    // A row takes the same placement as the content: full width, one row high, at the top.
    Layout itemLayout = contentLayout;
    RectTransform* item = MakeObject(content->transform(), "Item", itemLayout);
    auto* itemToggle = item->gameObject().AddComponent<Toggle>();
    Image* itemBackground = MakeImage(item->transform(), "Item Background", Layout::Fill());
    Image* check = MakeImage(item->transform(), "Item Checkmark", Layout::Anchored({0, 0.5f}, {10, 0}, {10, 10}),
                             Color(0.1f, 0.1f, 0.1f, 1));
    check->raycastTarget = false;
    Text* itemLabel = MakeText(item->transform(), "Item Label", Layout::Fill(20, 1, 10, 2), "", fontSize,
                               TextAnchor::MiddleLeft, Color::black());
    itemToggle->targetGraphic = itemBackground;
    itemToggle->graphic = check;
    // Deactivated once it is fully assembled, leaving the closed control with its caption on show.
    tmplGo.SetActive(false);

    dropdown->captionText = caption;
    dropdown->templateRect = &tmpl->rectTransform();
    dropdown->itemText = itemLabel;
    dropdown->AddOptions(options);
    return dropdown;
}

InputField* MakeInputField(Transform& parent, std::string name, const Layout& layout, std::string placeholder,
                           int fontSize) {
    World::BuildScope scope(parent.gameObject().world());
    Image* background = MakeImage(parent, std::move(name), layout);
    GameObject& go = background->gameObject();
    auto* field = go.AddComponent<InputField>();
    field->targetGraphic = background;
    // The hint and the typed text use the same insets, so what is typed appears exactly where the
    // hint was.
    Text* hint = MakeText(go.transform(), "Placeholder", Layout::Fill(10, 6, 10, 7), std::move(placeholder), fontSize,
                          TextAnchor::MiddleLeft, Color(0.2f, 0.2f, 0.2f, 0.5f));
    hint->fontStyle = FontStyle::Italic;
    Text* text = MakeText(go.transform(), "Text", Layout::Fill(10, 6, 10, 7), "", fontSize, TextAnchor::MiddleLeft,
                          Color::black());
    field->textComponent = text;
    field->placeholder = hint;
    return field;
}

ScrollRect* MakeScrollView(Transform& parent, std::string name, const Layout& layout, float contentHeight) {
    World::BuildScope scope(parent.gameObject().world());
    Image* background = MakeImage(parent, std::move(name), layout, Color(1, 1, 1, 0.4f));
    GameObject& go = background->gameObject();
    auto* scroll = go.AddComponent<ScrollRect>();
    RectTransform* viewport = MakeObject(go.transform(), "Viewport", Layout::Fill());
    viewport->gameObject().AddComponent<RectMask2D>();
    // The content follows the viewport's width but not the extent of its children: contentHeight
    // stays as given, so a caller who adds rows beyond it has to enlarge the content.
    Layout contentLayout = Layout::Anchored({0, 1}, {0, 0}, {0, contentHeight}, {0.5f, 1});
    contentLayout.anchorMax = {1, 1};
    scroll->content = MakeObject(viewport->transform(), "Content", contentLayout);
    scroll->viewport = viewport;
    return scroll;
}

Text* LabelOf(const GameObject& control) {
    // "Text" is what buttons, toggles and input fields use, and "Label" is the dropdown's caption.
    // For an input field this returns the typed text, not the placeholder. A child with the right
    // name but no Text component is passed over, and a slider, which has neither child, gives
    // null.
    for (const char* name : {"Text", "Label"})
        if (Transform* t = control.transform().Find(name))
            if (auto* text = t->gameObject().GetComponent<Text>()) return text;
    return nullptr;
}

}  // namespace engine::ui
