#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>

namespace engine {

AudioClip::AudioClip(std::string clipName, std::vector<float> samples, int frequency)
    : name(std::move(clipName)), data(std::move(samples)), rate(std::clamp(frequency, minFrequency, maxFrequency)) {
    // Non-finite or out-of-range samples would reach the device as noise.
    for (float& s : data) s = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
}

}  // namespace engine
