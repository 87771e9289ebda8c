#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/math/Math.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

// How one playing voice should sound now. Positions are in world space (left-handed, +Z forward).
struct AudioVoiceParams {
    float gain = 1;   // 0 … 1
    float pitch = 1;  // > 0
    bool loop = false;
    bool paused = false;
    bool spatial = false;  // positioned in the world, else heard at the listener
    Vector3 position;
    float minDistance = 1;
    float maxDistance = 500;
};

// A voice as the backend holds it, for checks.
struct AudioVoiceState {
    std::string clip;
    AudioVoiceParams params;
    bool playing = false;
};

// Where sound goes: nowhere (the null backend) or a sound device. Voices are handles the backend gives
// out; a handle the backend has reused or dropped is ignored.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual const char* name() const = 0;
    // Starts the clip `offset` seconds in; returns a voice handle, or -1 when it cannot play.
    virtual int Start(const std::shared_ptr<const AudioClip>& clip, const AudioVoiceParams& params, float offset) = 0;
    virtual void Update(int voice, const AudioVoiceParams& params) = 0;
    virtual void Stop(int voice) = 0;
    virtual void SetListener(Vector3 position, Quaternion rotation, float gain) = 0;
    virtual void EndFrame() {}
    // Every voice the backend holds now, in no set order.
    virtual std::vector<AudioVoiceState> Voices() const = 0;
    virtual int activeVoices() const = 0;
};

// Plays nothing, but keeps what would be heard: the voices alive and a bounded history of starts.
class NullAudioBackend final : public AudioBackend {
public:
    struct Started {
        std::string clip;
        float gain = 1;
        float pitch = 1;
        bool loop = false;
    };

    const char* name() const override { return "null"; }
    int Start(const std::shared_ptr<const AudioClip>& clip, const AudioVoiceParams& params, float offset) override;
    void Update(int voice, const AudioVoiceParams& params) override;
    void Stop(int voice) override;
    void SetListener(Vector3 position, Quaternion, float gain) override {
        listenerPosition = position;
        listenerGain = gain;
    }
    std::vector<AudioVoiceState> Voices() const override;
    int activeVoices() const override { return static_cast<int>(voices.size()); }

    const std::vector<Started>& history() const { return started; }
    void ClearHistory() { started.clear(); }
    Vector3 listenerPosition;
    float listenerGain = 1;

    static constexpr std::size_t maxHistory = 1000;

private:
    struct Voice {
        int handle = 0;
        std::shared_ptr<const AudioClip> clip;
        AudioVoiceParams params;
    };
    std::vector<Voice> voices;
    std::vector<Started> started;
    int nextHandle = 1;
};

// A backend on the default sound device (OpenAL Soft), or none when no device opens; `error` says why.
std::unique_ptr<AudioBackend> CreateOpenAlBackend(const std::string& deviceName, std::string* error);

}  // namespace engine
