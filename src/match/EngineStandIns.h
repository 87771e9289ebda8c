#pragma once

// The engine's UI, camera and audio vocabulary the match uses, in one include. Physics materials and
// dropdowns are stand-ins until the engine's own land; they are removed then.

#include "engine/audio/AudioSource.h"
#include "engine/render/Camera.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <algorithm>
#include <string>
#include <vector>

namespace engine {

class GameObject;

class Dropdown : public Component {
public:
    struct OptionData {
        std::string text;
    };
    std::vector<OptionData> options;
    Ref<Text> captionText;
    Ref<GameObject> templateObject;  // the option list shown when the dropdown opens
    int value() const { return selected; }
    void SetValue(int v) { selected = options.empty() ? 0 : std::clamp(v, 0, static_cast<int>(options.size()) - 1); }
    void RefreshShownValue() {
        if (captionText && selected >= 0 && selected < static_cast<int>(options.size())) captionText->text = options[selected].text;
    }

private:
    int selected = 0;
};

class PhysicMaterial {
public:
    float staticFriction = 0.6f;
    float dynamicFriction = 0.6f;
};

}  // namespace engine
