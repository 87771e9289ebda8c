#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

// A sound held in memory: mono float samples in [-1, 1] at a sample rate. Immutable once made, so
// a backend can upload it once and share it between every source that plays it.
class AudioClip {
public:
    AudioClip(std::string name, std::vector<float> samples, int frequency);
    // A clip whose `count` samples are made by `make` the first time they are read (GetData): a
    // synthesised sound costs nothing until it is first played. Its length is known at once.
    AudioClip(std::string name, std::size_t count, int frequency, std::function<std::vector<float>()> make);
    static std::shared_ptr<const AudioClip> Create(std::string name, std::vector<float> samples, int frequency) {
        return std::make_shared<const AudioClip>(std::move(name), std::move(samples), frequency);
    }
    static std::shared_ptr<const AudioClip> Deferred(std::string name, std::size_t count, int frequency,
                                                     std::function<std::vector<float>()> make) {
        return std::make_shared<const AudioClip>(std::move(name), count, frequency, std::move(make));
    }

    std::string name;

    int frequency() const { return rate; }
    int channels() const { return 1; }
    int samples() const { return static_cast<int>(count); }
    float length() const { return static_cast<float>(count) / static_cast<float>(rate); }
    // The samples; a deferred clip makes them here on the first call (any thread, once).
    const std::vector<float>& GetData() const;
    // Whether the samples exist yet (a deferred clip never read has none); ask on the reading thread.
    bool made() const;

    static constexpr int minFrequency = 1000;
    static constexpr int maxFrequency = 192000;

private:
    void Clean() const;

    mutable std::vector<float> data;
    std::size_t count;
    int rate;
    mutable std::once_flag makeOnce;
    mutable std::function<std::vector<float>()> make;  // null once the samples are made
};

}  // namespace engine
