#pragma once

#include <memory>
#include <string>
#include <vector>

namespace engine {

// A sound held in memory: mono float samples in [-1, 1] at a sample rate. Immutable once made, so
// a backend can upload it once and share it between every source that plays it.
class AudioClip {
public:
    AudioClip(std::string name, std::vector<float> samples, int frequency);
    static std::shared_ptr<const AudioClip> Create(std::string name, std::vector<float> samples, int frequency) {
        return std::make_shared<const AudioClip>(std::move(name), std::move(samples), frequency);
    }

    std::string name;

    int frequency() const { return rate; }
    int channels() const { return 1; }
    int samples() const { return static_cast<int>(data.size()); }
    float length() const { return static_cast<float>(data.size()) / static_cast<float>(rate); }
    const std::vector<float>& GetData() const { return data; }

    static constexpr int minFrequency = 1000;
    static constexpr int maxFrequency = 192000;

private:
    std::vector<float> data;
    int rate;
};

}  // namespace engine
