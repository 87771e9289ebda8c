/*
 * Duplicates a UI object tree in three passes. The first walks the source from parent to child,
 * creating objects, copying the component types it knows and recording which copy belongs to which
 * original. The second redirects references between components to the copies, and the third
 * restores the anchored positions. Component types without a branch in CopyComponent are left out,
 * and so are event listeners, which the caller has to add to the copy.
 */
#include "engine/ui/UIClone.h"

#include <unordered_map>
#include <vector>

#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

namespace engine {
namespace {

// The working state of a single CloneUI call. It holds plain pointers into both trees, so neither
// may lose components while it is in use.
struct Cloner {
    std::unordered_map<const Component*, Component*> copies;
    // Filled parent before child, so CloneUI positions a rectangle after the one that contains it.
    std::vector<std::pair<RectTransform*, RectTransform*>> rects;

    template <class T>
    Ref<T> Remap(const Ref<T>& r) const {
        // A target that was not copied, such as one outside the tree, is absent from the map and
        // the reference keeps it; a null reference likewise stays null.
        auto it = copies.find(r.get());
        return it == copies.end() ? r : Ref<T>(dynamic_cast<T*>(it->second));
    }

    static void CopyGraphic(const Graphic& from, Graphic& to) {
        to.color = from.color;
        to.raycastTarget = from.raycastTarget;
        to.tint = from.tint;
        to.SetEnabled(from.enabled());
    }
    static void CopySelectable(const Selectable& from, Selectable& to) {
        to.interactable = from.interactable;
        to.colors = from.colors;
        to.SetEnabled(from.enabled());
    }

    GameObject* Tree(GameObject& src, Transform* parent) {
        GameObject* dst = src.world().CreateObject(src.name, parent);
        dst->tag = src.tag;
        dst->SetLayer(src.layer());
        Transform& s = src.transform();
        Transform& d = dst->transform();
        d.SetLocalPosition(s.localPosition());
        d.SetLocalRotation(s.localRotation());
        d.SetLocalScale(s.localScale());
        // Components are copied before the children, so references to child components cannot be
        // resolved yet.
        for (const auto& c : src.components()) CopyComponent(*c, *dst);
        for (Transform* child : s.Children()) Tree(child->gameObject(), &d);
        // The active flag is set only after the object has its components and children.
        dst->SetActive(src.activeSelf());
        return dst;
    }

    void CopyComponent(engine::Component& c, GameObject& dst) {
        engine::Component* made = nullptr;
        if (auto* rt = dynamic_cast<RectTransform*>(&c)) {
            auto* n = &RectOf(dst);
            // The anchored position is not copied here; the recorded pair lets CloneUI set it once
            // the whole tree exists.
            rects.emplace_back(rt, n);
            n->anchorMin = rt->anchorMin;
            n->anchorMax = rt->anchorMax;
            n->pivot = rt->pivot;
            n->sizeDelta = rt->sizeDelta;
            made = n;
        } else if (auto* t = dynamic_cast<const Text*>(&c)) {
            auto* n = dst.AddComponent<Text>();
            CopyGraphic(*t, *n);
            n->text = t->text;
            n->font = t->font;
            n->fontSize = t->fontSize;
            n->fontStyle = t->fontStyle;
            n->alignment = t->alignment;
            n->horizontalOverflow = t->horizontalOverflow;
            made = n;
        } else if (auto* i = dynamic_cast<const Image*>(&c)) {
            auto* n = dst.AddComponent<Image>();
            CopyGraphic(*i, *n);
            n->sprite = i->sprite;
            n->type = i->type;
            n->fillMethod = i->fillMethod;
            n->fillOrigin = i->fillOrigin;
            n->fillAmount = i->fillAmount;
            n->fillClockwise = i->fillClockwise;
            made = n;
        } else if (auto* r = dynamic_cast<const RawImage*>(&c)) {
            auto* n = dst.AddComponent<RawImage>();
            CopyGraphic(*r, *n);
            n->texture = r->texture;
            n->uvRect = r->uvRect;
            made = n;
        } else if (dynamic_cast<const RectMask2D*>(&c)) {
            made = dst.AddComponent<RectMask2D>();
        } else if (auto* cv = dynamic_cast<const Canvas*>(&c)) {
            auto* n = dst.AddComponent<Canvas>();
            n->sortingOrder = cv->sortingOrder;
            n->overrideSorting = cv->overrideSorting;
            n->referenceWidth = cv->referenceWidth;
            n->referenceHeight = cv->referenceHeight;
            made = n;
        } else if (auto* tg = dynamic_cast<const Toggle*>(&c)) {
            auto* n = dst.AddComponent<Toggle>();
            CopySelectable(*tg, *n);
            // This and the other references copied here still point into the source tree until
            // Relink runs.
            n->targetGraphic = tg->targetGraphic;
            n->graphic = tg->graphic;
            n->SetIsOnWithoutNotify(tg->isOn());
            made = n;
        } else if (auto* b = dynamic_cast<const Button*>(&c)) {
            auto* n = dst.AddComponent<Button>();
            CopySelectable(*b, *n);
            n->targetGraphic = b->targetGraphic;
            made = n;
        } else if (auto* sl = dynamic_cast<const Slider*>(&c)) {
            auto* n = dst.AddComponent<Slider>();
            CopySelectable(*sl, *n);
            n->targetGraphic = sl->targetGraphic;
            n->minValue = sl->minValue;
            n->maxValue = sl->maxValue;
            n->wholeNumbers = sl->wholeNumbers;
            n->direction = sl->direction;
            n->fillRect = sl->fillRect;
            n->handleRect = sl->handleRect;
            // Follows the range and wholeNumbers, because the setter clamps and rounds by them.
            n->SetValueWithoutNotify(sl->value());
            made = n;
        } else if (auto* sr = dynamic_cast<const ScrollRect*>(&c)) {
            auto* n = dst.AddComponent<ScrollRect>();
            n->content = sr->content;
            n->viewport = sr->viewport;
            n->horizontal = sr->horizontal;
            n->vertical = sr->vertical;
            n->scrollSensitivity = sr->scrollSensitivity;
            made = n;
        }
        // An unrecognised type leaves made null and gets no entry, so references to it are not
        // redirected.
        if (made) copies[&c] = made;
    }

    // References within the tree now point at the copies.
    void Relink() {
        for (auto& [from, to] : copies) {
            // The checks are independent rather than exclusive: a Toggle is also a Selectable, so
            // both its targetGraphic and its graphic need redirecting.
            if (auto* s = dynamic_cast<Selectable*>(to)) s->targetGraphic = Remap(s->targetGraphic);
            if (auto* t = dynamic_cast<Toggle*>(to)) t->graphic = Remap(t->graphic);
            if (auto* sl = dynamic_cast<Slider*>(to)) {
                sl->fillRect = Remap(sl->fillRect);
                sl->handleRect = Remap(sl->handleRect);
            }
            if (auto* sr = dynamic_cast<ScrollRect*>(to)) {
                sr->content = Remap(sr->content);
                sr->viewport = Remap(sr->viewport);
            }
        }
    }
};

}  // namespace

GameObject* CloneUI(GameObject& source, Transform* parent) {
    // Stays open through all three passes, so it also covers relinking and positioning.
    World::BuildScope scope(source.world());
    Cloner cloner;
    GameObject* copy = cloner.Tree(source, parent);
    // Needs the complete map: a slider is copied before its fill and handle, whose copies exist
    // only after Tree returns.
    cloner.Relink();
    // Same place relative to the anchors as the original.
    for (auto& [from, to] : cloner.rects) to->SetAnchoredPosition(from->anchoredPosition());
    return copy;
}

}  // namespace engine
