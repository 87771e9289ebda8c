/*
 * Removes the button's whole object at start on a device that is not handheld.
 */
#include "src/frontend/ReviewButton.h"

#include "engine/platform/Platform.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace kestrune {

void ReviewButton::Start() {
    if (engine::Platform::deviceType() != engine::DeviceType::Handheld) engine::Destroy(&gameObject());
}

}  // namespace kestrune
