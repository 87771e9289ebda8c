#pragma once

// Temporary: the smallest UI, camera and audio vocabulary the match needs until the engine's own
// controls land; removed then. Names and meanings follow the engine's planned controls.

#include "engine/math/Vector.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"

#include <string>

namespace engine {

class Text : public Component {
public:
    std::string text;
    Color color = Color::white();
    float fontSize = 16;
    bool bold = false;
};

class Image : public Component {
public:
    Color color = Color::white();
    float fillAmount = 1;
};

class RawImage : public Component {
public:
    Color color = Color::white();
};

class Button : public Component {
public:
    bool interactable = true;
    Event<> onClick;
};

class InputField : public Component {
public:
    std::string text;
    bool readOnly = false;
    bool interactable = true;
    void ActivateInputField() { focused = true; }
    void DeactivateInputField() { focused = false; }
    bool isFocused() const { return focused; }

private:
    bool focused = false;
};

class Camera : public Component {
public:
    float fieldOfView = 60;
    float nearClipPlane = 0.3f;
    int cullingMask = -1;
    float depth = 0;
};

class AudioSource : public Component {
public:
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    int playCount = 0;
    void Play() { ++playCount; }
    void Stop() {}
};

class PhysicMaterial {
public:
    float staticFriction = 0.6f;
    float dynamicFriction = 0.6f;
};

}  // namespace engine
