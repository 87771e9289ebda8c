/*
 * Draws the UI layers by handing the shared tree walk two callbacks: on the way down a node's
 * visuals are refreshed, its graphics drawn and its mask's clip pushed, and on the way back up
 * that clip is popped.
 */
#include "engine/ui/UIPainter.h"

#include <cmath>

#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiWalk.h"

namespace engine {

void UIPainter::Paint(Painter2D& painter) {
    for (Canvas* c : world.Service<EventSystem>().Layers()) {
        detail::UiWalker::Walk(
            *c,
            [&painter](detail::UiNode& n) {
                for (Selectable* s : n.selectables) s->UpdateVisuals();
                if (n.rect) {
                    if (n.rotationDegrees != 0) painter.SetRotation(n.pivotPoint, n.rotationDegrees);
                    for (Graphic* g : n.graphics)
                        if (g->isActiveAndEnabled()) g->Paint(painter, n.pixelRect, n.pixelsPerUnit);
                    if (n.rotationDegrees != 0) painter.SetRotation({}, 0);
                }
                // Pushed after the node's own graphics, so the mask clips only its children.
                if (n.rect && n.mask && n.mask->isActiveAndEnabled()) painter.PushClip(n.pixelRect);
                return true;
            },
            [&painter](detail::UiNode& n) {
                // Tests the same condition as the push, so pushes and pops stay paired.
                if (n.rect && n.mask && n.mask->isActiveAndEnabled()) painter.PopClip();
            });
    }
}

}  // namespace engine
