#pragma once

#include <cmath>
#include <typeinfo>
#include <vector>

#include "engine/platform/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace engine::detail {

// One object met by a walk of a canvas layer, with its layout worked out from its parent's.
struct UiNode {
    GameObject* object = nullptr;
    RectTransform* rect = nullptr;
    RectMask2D* mask = nullptr;
    std::vector<Graphic*> graphics;
    std::vector<Selectable*> selectables;
    Rect pixelRect;
    float pixelsPerUnit = 1;
    // The on-screen turn of the rectangle about its pivot point, counter-clockwise in degrees.
    Vector2 pivotPoint;
    float rotationDegrees = 0;
};

// Walks a layer's tree in drawing order (parents first, siblings in order), skipping inactive
// objects and nested canvases that are layers of their own. Each object's layout comes from its
// parent's, so a walk costs one step per object rather than one walk up the tree per object.
// enter(node) returns false to skip the children; leave(node) follows the children.
class UiWalker {
public:
    template <class Enter, class Leave>
    static void Walk(Canvas& layer, Enter&& enter, Leave&& leave) {
        GameObject& root = layer.gameObject();
        if (!root.activeInHierarchy()) return;
        Frame f;
        Transform& t = root.transform();
        if (RectTransform* rt = root.GetComponent<RectTransform>()) {
            rt->SyncChain();
            f.size = rt->size();
            f.pivot = rt->pivot;
            f.hasRect = true;
        }
        f.position = t.position();
        f.rotation = t.rotation();
        f.scale = t.lossyScale();
        Visit(root, f, true, enter, leave);
    }

private:
    struct Frame {
        Vector2 size, pivot;
        Vector3 position;
        Quaternion rotation;
        Vector3 scale = Vector3::one();
        bool hasRect = false;
    };

    template <class Enter, class Leave>
    static void Visit(GameObject& go, const Frame& known, bool layerRoot, Enter& enter, Leave& leave) {
        UiNode node;
        node.object = &go;
        Canvas* canvas = nullptr;
        for (const auto& c : go.components()) {
            Component* p = c.get();
            if (p->isDestroying()) continue;
            const std::type_info& type = typeid(*p);
            if (type == typeid(RectTransform))
                node.rect = static_cast<RectTransform*>(p);
            else if (type == typeid(RectMask2D))
                node.mask = static_cast<RectMask2D*>(p);
            else if (type == typeid(Canvas))
                canvas = static_cast<Canvas*>(p);
            else if (auto* g = dynamic_cast<Graphic*>(p))
                node.graphics.push_back(g);
            else if (auto* s = dynamic_cast<Selectable*>(p))
                node.selectables.push_back(s);
        }
        if (!layerRoot && canvas && canvas->isActiveAndEnabled() && canvas->overrideSorting) return;

        Frame f = known;
        if (!layerRoot) {
            // The parent's frame is `known`; compose this object's placement onto it.
            Transform& t = go.transform();
            Vector2 parentSize = known.hasRect ? known.size : ScreenSize();
            Vector2 parentPivot = known.hasRect ? known.pivot : Vector2{};
            if (node.rect) node.rect->SyncLocalWith(parentSize, parentPivot);
            f.position = known.position + known.rotation * Vector3::Scale(known.scale, t.localPosition());
            f.rotation = known.rotation * t.localRotation();
            f.scale = Vector3::Scale(known.scale, t.localScale());
            f.hasRect = node.rect != nullptr;
            if (node.rect) {
                f.size = node.rect->SizeIn(parentSize);
                f.pivot = node.rect->pivot;
            }
        }
        if (f.hasRect) {
            float w = f.size.x * std::fabs(f.scale.x), h = f.size.y * std::fabs(f.scale.y);
            node.pixelRect = {f.position.x - f.pivot.x * w, f.position.y - f.pivot.y * h, w, h};
        }
        node.pixelsPerUnit = std::fabs(f.scale.y);
        node.pivotPoint = {f.position.x, f.position.y};
        node.rotationDegrees = f.rotation.eulerAngles().z;
        if (node.rotationDegrees > 180) node.rotationDegrees -= 360;
        if (std::fabs(node.rotationDegrees) < 0.01f) node.rotationDegrees = 0;
        if (!enter(node)) return;
        for (Transform* child : go.transform().Children())
            if (child->gameObject().activeSelf()) Visit(child->gameObject(), f, false, enter, leave);
        leave(node);
    }

    static Vector2 ScreenSize() { return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())}; }
};

}  // namespace engine::detail
