#include "engine/ui/UIPainter.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

#include <cmath>

namespace engine {

void UIPainter::Paint(Painter2D& painter) {
    for (Canvas* c : world.Service<EventSystem>().Layers()) {
        if (auto* rt = c->GetComponent<RectTransform>()) rt->SyncChain();
        PaintTree(c->gameObject(), painter, true);
    }
}

void UIPainter::PaintTree(GameObject& go, Painter2D& painter, bool layerRoot) {
    if (!go.activeInHierarchy()) return;
    if (!layerRoot && Canvas::StartsLayer(go)) return;
    RectTransform* rt = go.GetComponent<RectTransform>();
    bool clipped = false;
    if (rt) {
        rt->SyncLocal();
        for (Selectable* s : go.GetComponents<Selectable>()) s->UpdateVisuals();
        Rect r = rt->PixelRectNoSync();
        float pixelsPerUnit = std::fabs(go.transform().lossyScale().y);
        for (Graphic* g : go.GetComponents<Graphic>())
            if (g->isActiveAndEnabled()) g->Paint(painter, r, pixelsPerUnit);
        if (auto* mask = go.GetComponent<RectMask2D>(); mask && mask->isActiveAndEnabled()) {
            painter.PushClip(r);
            clipped = true;
        }
    }
    for (Transform* child : go.transform().Children()) PaintTree(child->gameObject(), painter, false);
    if (clipped) painter.PopClip();
}

}  // namespace engine
