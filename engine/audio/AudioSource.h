#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/scene/Component.h"

#include <memory>
#include <optional>
#include <vector>

namespace engine {

class AudioSystem;

// Plays clips at the object's place. Play/Stop drive the source's own clip; PlayOneShot layers any
// number of clips on top, each at the source's volume × its own scale, all following pitch, Pause
// and Stop. Positions advance with the world's unscaled frame time, so isPlaying() turns false when a
// clip that does not loop has played out, with or without a sound device.
class AudioSource final : public Component {
public:
    std::shared_ptr<const AudioClip> clip;
    float volume = 1;  // clamped to 0 … 1 when heard
    float pitch = 1;   // playback speed; held within minPitch … maxPitch
    bool loop = false;
    bool mute = false;
    // Plays the clip whenever the source becomes enabled and active (objects built with their clip set).
    bool playOnAwake = true;
    float spatialBlend = 0;  // 0: heard flat at the listener; 1 (from 0.5 up): placed at the transform
    float minDistance = 1;   // full volume within this distance, then fading as 1 / distance
    float maxDistance = 500;

    void Play();
    void Stop();
    void Pause();
    void UnPause();
    void PlayOneShot(std::shared_ptr<const AudioClip> oneShot, float volumeScale = 1);

    // The clip or a one-shot is sounding (a paused source is not playing).
    bool isPlaying() const;
    // Seconds into the source's own clip.
    float time() const { return main ? main->time : 0.0f; }
    void SetTime(float seconds);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    static constexpr float minPitch = 0.01f;
    static constexpr float maxPitch = 4.0f;

private:
    friend class AudioSystem;
    struct Voice {
        std::shared_ptr<const AudioClip> clip;
        float time = 0;
        float volumeScale = 1;
        bool fresh = true;  // started this frame: its time starts counting next frame
        bool sent = false;  // handed to the backend (which may have refused it)
        int handle = -1;
    };

    void Release(Voice& voice);

    std::optional<Voice> main;
    std::vector<Voice> oneShots;
    bool paused = false;
    AudioSystem* system = nullptr;
};

}  // namespace engine
