/*
 * Switches the camera to drawing on request in Start; LateUpdate then requests a picture when a
 * map has just appeared or the interval has passed since the last request.
 */
#include "src/arena/OverheadMapCamera.h"

#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"
#include "engine/ui/RawImage.h"

namespace kestrune {

void OverheadMapCamera::Start() {
    camera = gameObject().GetComponent<engine::Camera>();
    if (camera) camera->drawOnRequest = true;
    drawnAt = engine::Time::timeAsDouble();
}

bool OverheadMapCamera::Shown() const {
    for (const engine::Ref<engine::RawImage>& d : displays)
        if (d && d->isActiveAndEnabled()) return true;
    return false;
}

void OverheadMapCamera::LateUpdate() {
    if (!camera) return;
    const bool shown = Shown();
    const double now = engine::Time::timeAsDouble();
    if (shown && (!wasShown || now - drawnAt >= redrawInterval)) {
        camera->RequestDraw();
        drawnAt = now;
    }
    // Kept current on hidden frames too, so the next showing counts as new and skips the wait.
    wasShown = shown;
}

}  // namespace kestrune
