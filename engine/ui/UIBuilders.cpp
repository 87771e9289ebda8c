#include "engine/ui/UIBuilders.h"

#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine::ui {

Layout Layout::Anchored(Vector2 anchor, Vector2 position, Vector2 size) { return Anchored(anchor, position, size, anchor); }

Layout Layout::Anchored(Vector2 anchor, Vector2 position, Vector2 size, Vector2 pivot) {
    Layout l;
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

Text* MakeText(Transform& parent, std::string name, const Layout& layout, std::string text, int fontSize,
               TextAnchor alignment, Color color) {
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
    if (onClick) button->onClick.AddListener(std::move(onClick));
    MakeText(go.transform(), "Text", Layout::Fill(), std::move(label), fontSize, TextAnchor::MiddleCenter, Color::black());
    return button;
}

Text* LabelOf(const GameObject& control) {
    Transform* t = control.transform().Find("Text");
    return t ? t->gameObject().GetComponent<Text>() : nullptr;
}

}  // namespace engine::ui
