#include "engine/audio/GeneratedSounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

namespace engine {
namespace {

constexpr float twoPi = 6.28318530718f;
constexpr float rate = static_cast<float>(GeneratedSounds::sampleRate);

// Our own generator, so making a sound never moves the game's shared random sequence.
class Noise {
public:
    // Zero must be avoided: the shifts and XORs below turn 0 into 0 for good, and the noise would
    // be constant.
    explicit Noise(std::uint32_t seed) : state(seed ? seed : 1) {}
    float operator()() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Dividing by half the 32-bit range gives 0 to 2, shifted to -1 to 1; a state of
        // 2147483648 comes out as 0.
        return static_cast<float>(state) / 2147483648.0f - 1.0f;
    }

private:
    std::uint32_t state;
};

// One-pole filter: each sample moves y the share a of the way to the input, and a higher cutoff
// makes a larger. At a cutoff of rate / twoPi, a is 1 - 1/e, about 0.63. It remembers y, so each
// signal needs its own instance.
struct LowPass {
    float a;
    float y = 0;
    explicit LowPass(float cutoffHz) : a(1.0f - std::exp(-twoPi * cutoffHz / rate)) {}
    float operator()(float x) { return y += a * (x - y); }
};

std::size_t SampleCount(float seconds) { return static_cast<std::size_t>(seconds * rate); }
std::vector<float> Samples(float seconds) { return std::vector<float>(SampleCount(seconds)); }
float TimeOf(std::size_t i) { return static_cast<float>(i) / rate; }

// Peak at `peak`; a one-shot also fades out over its last few milliseconds so its end cannot click.
std::vector<float> Finish(std::vector<float> s, bool oneShot, float peak = 0.9f) {
    float top = 0;
    for (float v : s) top = std::max(top, std::fabs(v));
    if (top > 0)
        for (float& v : s) v *= peak / top;
    if (oneShot) {
        std::size_t fade = std::min<std::size_t>(s.size(), static_cast<std::size_t>(0.004f * rate));
        for (std::size_t i = 0; i < fade; ++i) s[s.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
    }
    return s;
}

// A burst: filtered noise under an exponential decay, plus a falling low thump.
std::vector<float> Blast(float seconds, std::uint32_t seed, float noiseCutoff, float decay, float thumpHz,
                         float thumpDecay, float thumpLevel) {
    std::vector<float> s = Samples(seconds);
    Noise noise(seed);
    LowPass body(noiseCutoff);
    LowPass crack(6000);
    float phase = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        float t = TimeOf(i);
        // Rises from 0 to 1 over 1.5 ms, so the burst starts from silence and not with a jump.
        float attack = std::min(1.0f, t / 0.0015f);
        float n = noise();
        float v = body(n) * 3.0f * std::exp(-t / decay);
        v += (n - crack(n)) * 0.6f * std::exp(-t / 0.006f);  // the bright edge of the first milliseconds
        // Adds up the phase step by step because the pitch changes: it falls to half over three
        // thump decays, 110 to 55 Hz in 0.12 s for the gunshot, and the wave stays unbroken.
        phase += twoPi * thumpHz * (1.0f - 0.5f * std::min(1.0f, t / (thumpDecay * 3))) / rate;
        v += std::sin(phase) * thumpLevel * std::exp(-t / thumpDecay);
        s[i] = v * attack;
    }
    return s;
}

// Sum of harmonics whose whole cycles fit the loop exactly, so its end meets its start.
std::vector<float> Hum(float baseHz, const std::vector<float>& harmonics, float wobbleHz, float wobbleDepth) {
    // Callers must therefore pass whole numbers for both baseHz and wobbleHz, or the loop gets a
    // seam.
    std::vector<float> s = Samples(1.0f);  // 1 s: every whole-number frequency fits
    for (std::size_t i = 0; i < s.size(); ++i) {
        float t = TimeOf(i);
        float v = 0;
        for (std::size_t h = 0; h < harmonics.size(); ++h)
            v += harmonics[h] * std::sin(twoPi * baseHz * static_cast<float>(h + 1) * t + static_cast<float>(h));
        // The gain swings between 1 and 1 - wobbleDepth, starting at 1: a depth of 0.35 dips to
        // 0.65 once per wobble cycle.
        s[i] = v * (1.0f - wobbleDepth * 0.5f * (1.0f - std::cos(twoPi * wobbleHz * t)));
    }
    return s;
}

// A short metallic tick: a decaying tone with a noisy edge.
void Tick(std::vector<float>& s, float at, float hz, float decay, std::uint32_t seed) {
    // Adds to what the buffer already holds, so several ticks can share one. A start beyond the
    // end adds nothing; a negative one is not allowed.
    Noise noise(seed);
    std::size_t start = static_cast<std::size_t>(at * rate);
    for (std::size_t i = start; i < s.size(); ++i) {
        float t = TimeOf(i - start);
        float e = std::exp(-t / decay);
        // Stops once the tick is inaudible, after about 9.2 decays: with 0.012 s that is 0.11 s.
        if (e < 1e-4f) break;
        s[i] += e * (std::sin(twoPi * hz * t) + 0.5f * std::sin(twoPi * hz * 2.7f * t) +
                     0.4f * noise() * std::exp(-t / 0.002f));
    }
}

// One clip per sound for the process, `count` samples long, synthesised by `make` the first time
// its samples are read (a sound device plays it): a run that never plays a sound never makes it.
template <class Make>
std::shared_ptr<const AudioClip> Once(const char* name, std::size_t count, Make make) {
    static const std::shared_ptr<const AudioClip> clip =
        AudioClip::Deferred(name, count, GeneratedSounds::sampleRate, std::move(make));
    return clip;
}

}  // namespace

std::shared_ptr<const AudioClip> GeneratedSounds::Gunshot() {
    return Once("gunshot", SampleCount(0.45f),
                [] { return Finish(Blast(0.45f, 11, 2500, 0.055f, 110, 0.04f, 0.8f), true); });
}

std::shared_ptr<const AudioClip> GeneratedSounds::Shot(float seconds, unsigned seed, float cutoffHz, float decay,
                                                       float thumpHz, float thumpLevel) {
    seconds = std::clamp(seconds, 0.05f, 3.0f);
    // Every gun of every soldier (respawns included) asks for its weapon's shot: each character is
    // made once. The values are the key as given, so equal arguments share one clip.
    using Key = std::tuple<float, unsigned, float, float, float, float>;
    static std::mutex mutex;
    static std::map<Key, std::shared_ptr<const AudioClip>> made;
    const Key key{seconds, seed, cutoffHz, decay, thumpHz, thumpLevel};
    std::lock_guard lock(mutex);
    auto it = made.find(key);
    if (it != made.end()) return it->second;
    auto clip = AudioClip::Deferred("shot", SampleCount(seconds), sampleRate, [=] {
        return Finish(Blast(seconds, seed, std::clamp(cutoffHz, 100.0f, 10000.0f), std::max(decay, 0.005f),
                            std::clamp(thumpHz, 20.0f, 400.0f), std::max(decay, 0.01f), thumpLevel),
                      true);
    });
    made.emplace(key, clip);
    return clip;
}

std::shared_ptr<const AudioClip> GeneratedSounds::Cannon() {
    return Once("cannon", SampleCount(1.3f), [] { return Finish(Blast(1.3f, 23, 900, 0.16f, 55, 0.18f, 1.4f), true); });
}

std::shared_ptr<const AudioClip> GeneratedSounds::Explosion() {
    return Once("explosion", SampleCount(2.2f), [] {
        std::vector<float> s = Blast(2.2f, 37, 400, 0.45f, 38, 0.5f, 1.0f);
        // Debris: a second, softer burst of crackle a moment later.
        Noise noise(41);
        LowPass band(1800);
        for (std::size_t i = static_cast<std::size_t>(0.08f * rate); i < s.size(); ++i) {
            float t = TimeOf(i) - 0.08f;
            s[i] += band(noise()) * 0.8f * std::exp(-t / 0.35f) * (noise() > 0.6f ? 1.0f : 0.3f);
        }
        return Finish(std::move(s), true);
    });
}

std::shared_ptr<const AudioClip> GeneratedSounds::EngineHum() {
    return Once("engine hum", SampleCount(1.0f), [] {
        return Finish(Hum(48, {1.0f, 0.6f, 0.45f, 0.3f, 0.15f, 0.1f}, 8, 0.35f), false, 0.7f);
    });
}

std::shared_ptr<const AudioClip> GeneratedSounds::PropellerHum() {
    return Once("propeller hum", SampleCount(1.0f), [] {
        return Finish(Hum(90, {1.0f, 0.7f, 0.5f, 0.4f, 0.3f, 0.2f, 0.15f, 0.1f}, 24, 0.6f), false, 0.7f);
    });
}

std::shared_ptr<const AudioClip> GeneratedSounds::Wind() {
    return Once("wind", SampleCount(2.2f) - SampleCount(0.2f), [] {
        // Low-passed noise with a slow flutter; the tail is faded into the head so the loop has no seam.
        std::vector<float> s = Samples(2.2f);
        Noise noise(89);
        float low = 0, lower = 0;
        for (std::size_t i = 0; i < s.size(); ++i) {
            low += 0.06f * (noise() - low);
            lower += 0.2f * (low - lower);
            const float t = TimeOf(i);
            s[i] = lower * (0.75f + 0.25f * std::sin(twoPi * 3.0f * t) * std::sin(twoPi * 0.5f * t));
        }
        const std::size_t fade = static_cast<std::size_t>(0.2f * rate);
        const std::size_t length = s.size() - fade;
        for (std::size_t i = 0; i < fade; ++i) {
            const float w = static_cast<float>(i) / static_cast<float>(fade);
            s[i] = s[i] * w + s[length + i] * (1 - w);
        }
        s.resize(length);
        return Finish(std::move(s), false, 0.5f);
    });
}

std::shared_ptr<const AudioClip> GeneratedSounds::Click() {
    return Once("click", SampleCount(0.04f), [] {
        std::vector<float> s = Samples(0.04f);
        Tick(s, 0, 2200, 0.004f, 53);
        return Finish(std::move(s), true, 0.6f);
    });
}

std::shared_ptr<const AudioClip> GeneratedSounds::ReloadClick() {
    return Once("reload click", SampleCount(0.45f), [] {
        std::vector<float> s = Samples(0.45f);
        Tick(s, 0.0f, 1400, 0.012f, 61);   // magazine out
        Tick(s, 0.22f, 1900, 0.015f, 67);  // magazine in
        Tick(s, 0.30f, 2600, 0.008f, 71);  // catch
        return Finish(std::move(s), true, 0.7f);
    });
}

std::shared_ptr<const AudioClip> GeneratedSounds::EmptyClick() {
    return Once("empty click", SampleCount(0.08f), [] {
        std::vector<float> s = Samples(0.08f);
        Tick(s, 0, 900, 0.006f, 73);
        return Finish(std::move(s), true, 0.6f);
    });
}

std::shared_ptr<const AudioClip> GeneratedSounds::HitMarker() {
    return Once("hit marker", SampleCount(0.09f), [] {
        std::vector<float> s = Samples(0.09f);
        Tick(s, 0, 1800, 0.015f, 79);
        return Finish(std::move(s), true, 0.6f);
    });
}

std::shared_ptr<const AudioClip> GeneratedSounds::HeadHit() {
    return Once("head hit", SampleCount(0.12f), [] {
        std::vector<float> s = Samples(0.12f);
        Tick(s, 0, 2600, 0.02f, 89);
        return Finish(std::move(s), true, 0.6f);
    });
}

std::shared_ptr<const AudioClip> GeneratedSounds::KillConfirm() {
    return Once("kill confirm", SampleCount(0.22f), [] {
        std::vector<float> s = Samples(0.22f);
        Tick(s, 0, 1500, 0.02f, 97);
        Tick(s, 0.09f, 2100, 0.03f, 101);
        return Finish(std::move(s), true, 0.6f);
    });
}

std::shared_ptr<const AudioClip> GeneratedSounds::Swish() {
    return Once("swish", SampleCount(0.3f), [] {
        std::vector<float> s = Samples(0.3f);
        Noise noise(83);
        LowPass low(700), high(3500);
        for (std::size_t i = 0; i < s.size(); ++i) {
            float t = TimeOf(i) / 0.3f;
            float n = noise();
            float band = high(n) - low(n);
            s[i] = band * std::sin(3.14159265f * t) * std::sin(3.14159265f * t);
        }
        return Finish(std::move(s), true, 0.5f);
    });
}

std::shared_ptr<const AudioClip> GeneratedSounds::PinPull() {
    return Once("pin pull", SampleCount(0.35f), [] {
        std::vector<float> s = Samples(0.35f);
        Noise noise(97);
        LowPass low(2500);
        for (std::size_t i = 0; i < s.size(); ++i) {
            const float t = TimeOf(i);
            // A scrape as the pin leaves, then the ring of the lever springing free.
            float v = low(noise()) * 0.6f * std::exp(-t / 0.03f);
            if (t > 0.12f) v += std::sin(twoPi * 2900 * t) * 0.5f * std::exp(-(t - 0.12f) / 0.05f);
            s[i] = v;
        }
        return Finish(std::move(s), true, 0.6f);
    });
}

}  // namespace engine
