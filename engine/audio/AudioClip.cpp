#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>

namespace engine {

AudioClip::AudioClip(std::string clipName, std::vector<float> samples, int frequency)
    : name(std::move(clipName)),
      data(std::move(samples)),
      count(data.size()),
      rate(std::clamp(frequency, minFrequency, maxFrequency)) {
    Clean();
}

AudioClip::AudioClip(std::string clipName, std::size_t samples, int frequency,
                     std::function<std::vector<float>()> maker)
    : name(std::move(clipName)),
      count(samples),
      rate(std::clamp(frequency, minFrequency, maxFrequency)),
      make(std::move(maker)) {}

void AudioClip::Clean() const {
    // Non-finite or out-of-range samples would reach the device as noise.
    for (float& s : data) s = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
}

const std::vector<float>& AudioClip::GetData() const {
    std::call_once(makeOnce, [this] {
        if (!make) return;
        data = make();
        make = nullptr;
        // The length told before the samples existed is the length they have.
        data.resize(count, 0.0f);
        Clean();
    });
    return data;
}

bool AudioClip::made() const { return !make || count == 0; }

}  // namespace engine
