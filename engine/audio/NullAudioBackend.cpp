/*
 * Keeps the books of a sound device without playing anything: Start logs the sound and adds a
 * voice, while Update and Stop look voices up by handle, so an unknown handle changes nothing.
 */
#include "engine/audio/AudioBackend.h"

#include <algorithm>

namespace engine {

int NullAudioBackend::Start(const std::shared_ptr<const AudioClip>& clip, const AudioVoiceParams& params, float) {
    if (!clip || clip->samples() == 0) return -1;
    // Dropping a tenth at once saves shifting on every start: with a maxHistory of 1000, 100
    // entries go and the next 99 starts erase nothing.
    if (started.size() >= maxHistory) started.erase(started.begin(), started.begin() + maxHistory / 10);
    started.push_back({clip->name, params.gain, params.pitch, params.loop});
    int handle = nextHandle++;
    voices.push_back({handle, clip, params});
    return handle;
}

void NullAudioBackend::Update(int voice, const AudioVoiceParams& params) {
    for (Voice& v : voices)
        if (v.handle == voice) v.params = params;
}

void NullAudioBackend::Stop(int voice) {
    std::erase_if(voices, [voice](const Voice& v) { return v.handle == voice; });
}

std::vector<AudioVoiceState> NullAudioBackend::Voices() const {
    std::vector<AudioVoiceState> out;
    for (const Voice& v : voices) out.push_back({v.clip->name, v.params, !v.params.paused});
    return out;
}

}  // namespace engine
