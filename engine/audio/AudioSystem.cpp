/*
 * Once a frame, turns the state of a world's audio sources into calls on one output backend, and
 * holds the process-wide choice of that output. Sources and listeners register as plain pointers,
 * so they must be removed before they die. EndFrame places the listener, then moves each sounding
 * source's voices on and starts, updates or releases them. Voices are timed here, not by the
 * backend, so clips play out alike with the null output. The output choice sits behind a mutex,
 * and each system compares generation numbers to notice a new one.
 */
#include "engine/audio/AudioSystem.h"

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/log/Log.h"
#include "engine/scene/GameObject.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace engine {
namespace {

struct OutputChoice {
    std::mutex mutex;
    Audio::Output output = Audio::Output::Null;
    std::string deviceName;
    int generation = 0;  // counts the choices made, so running systems see a new one
};

OutputChoice& Choice() {
    static OutputChoice choice;
    return choice;
}

// NaN must be caught before the clamp, which would pass it through; infinity also gives 0, not 1.
float Unit(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

// Opens what was asked for; a device that will not open leaves the run silent, said once.
std::unique_ptr<AudioBackend> OpenOutput(int& generation) {
    OutputChoice& c = Choice();
    std::lock_guard lock(c.mutex);
    // Read under the same lock as the output, so the number belongs to the choice being opened.
    generation = c.generation;
    if (c.output == Audio::Output::Device) {
        std::string error;
        if (auto device = CreateOpenAlBackend(c.deviceName, &error)) return device;
        Log::Write("no sound device (" + error + "): sound is off");
        // Recorded without raising the generation, so other systems neither reopen for it nor try
        // the device again until the next SetOutput.
        c.output = Audio::Output::Null;
    }
    return std::make_unique<NullAudioBackend>();
}

}  // namespace

float AudioListener::volume = 1;
bool AudioListener::pause = false;

void Audio::SetOutput(Output output, std::string deviceName) {
    OutputChoice& c = Choice();
    std::lock_guard lock(c.mutex);
    c.output = output;
    c.deviceName = std::move(deviceName);
    // Raised even when the same output is chosen again, so each running system reopens at its next
    // EndFrame.
    ++c.generation;
}

static int ChoiceGeneration() {
    OutputChoice& c = Choice();
    std::lock_guard lock(c.mutex);
    return c.generation;
}

Audio::Output Audio::output() {
    OutputChoice& c = Choice();
    std::lock_guard lock(c.mutex);
    return c.output;
}

AudioSystem::AudioSystem(World& w) : world(w), output(OpenOutput(choice)) {}

AudioSystem::~AudioSystem() = default;

void AudioSystem::Add(AudioSource* source) {
    if (std::find(sources.begin(), sources.end(), source) == sources.end()) sources.push_back(source);
}

// Blanks the slot instead of erasing it, so a loop over the sources stays valid when one leaves.
void AudioSystem::Remove(AudioSource* source) {
    std::replace(sources.begin(), sources.end(), source, static_cast<AudioSource*>(nullptr));
    dirty = true;
}

void AudioSystem::AddListener(AudioListener* listener) {
    if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end()) listeners.push_back(listener);
}

void AudioSystem::RemoveListener(AudioListener* listener) { std::erase(listeners, listener); }

void AudioListener::Awake() {
    if (!system) {
        system = &gameObject().world().Service<AudioSystem>();
        system->AddListener(this);
    }
}

void AudioListener::OnDestroy() {
    if (system) system->RemoveListener(this);
    system = nullptr;
}

void AudioSystem::StopVoice(int handle) {
    if (handle >= 0) output->Stop(handle);
}

// Handles mean nothing to another backend, so each voice is marked unsent; the next EndFrame that
// reaches it starts it there at the time it had got to. Null keeps the present backend.
void AudioSystem::SetBackend(std::unique_ptr<AudioBackend> backend) {
    if (!backend) return;
    for (AudioSource* s : sources) {
        if (!s) continue;
        auto forget = [](AudioSource::Voice& v) {
            v.handle = -1;
            v.sent = false;
        };
        if (s->main) forget(*s->main);
        for (auto& v : s->oneShots) forget(v);
    }
    output = std::move(backend);
}

void AudioSystem::EndFrame() {
    // The output was chosen after this world's audio started (a scene built before the choice).
    if (ChoiceGeneration() != choice) SetBackend(OpenOutput(choice));
    const float dt = world.time().unscaledDeltaTime;

    Vector3 listenerPosition;
    Quaternion listenerRotation;
    // The first active listener in the order of the world's objects; a scene has one, so the search
    // over every object is left for the rare scene with several.
    AudioListener* l = nullptr;
    if (listeners.size() == 1)
        l = listeners.front()->gameObject().activeInHierarchy() ? listeners.front() : nullptr;
    else if (listeners.size() > 1)
        l = world.FindObjectOfType<AudioListener>();
    if (l && l->enabled()) {
        listenerPosition = l->transform().position();
        listenerRotation = l->transform().rotation();
    }
    output->SetListener(listenerPosition, listenerRotation, Unit(AudioListener::volume));

    for (AudioSource* s : sources) {
        if (!s || !s->isActiveAndEnabled() || (!s->main && s->oneShots.empty())) continue;
        const float pitch =
            std::isfinite(s->pitch) ? std::clamp(s->pitch, AudioSource::minPitch, AudioSource::maxPitch) : 1.0f;
        AudioVoiceParams base;
        base.gain = s->mute ? 0.0f : Unit(s->volume);
        base.pitch = pitch;
        base.paused = s->paused || AudioListener::pause;
        base.spatial = s->spatialBlend >= 0.5f;
        base.position = s->transform().position();
        base.minDistance = std::isfinite(s->minDistance) ? std::max(s->minDistance, 0.01f) : 1.0f;
        // Never below the minimum: distances of 10 and 5 give 10 and 10.
        base.maxDistance = std::isfinite(s->maxDistance) ? std::max(s->maxDistance, base.minDistance) : 500.0f;

        // Moves a voice on by this frame; false once a voice that does not loop has played out.
        auto advance = [&](AudioSource::Voice& v, bool loops) {
            if (v.fresh || base.paused) {
                v.fresh = false;
                return true;
            }
            // Time counts clip seconds, so pitch scales it: in a looping 2 s clip, 1.5 plus a 0.5
            // s frame at pitch 2 is 2.5, which wraps to 0.5.
            v.time += dt * pitch;
            const float length = v.clip->length();
            if (v.time < length) return true;
            if (!loops) return false;
            v.time = std::fmod(v.time, length);
            return true;
        };
        auto send = [&](AudioSource::Voice& v, bool loops) {
            AudioVoiceParams p = base;
            p.gain = Unit(base.gain * v.volumeScale);
            p.loop = loops;
            if (!v.sent) {
                // Set before the result is known, so a refused voice is not started again every
                // frame; it still ages and ends on time.
                v.sent = true;
                v.handle = output->Start(v.clip, p, v.time);
            } else if (v.handle >= 0) {
                output->Update(v.handle, p);
            }
        };

        if (s->main) {
            if (advance(*s->main, s->loop)) {
                send(*s->main, s->loop);
            } else {
                // Released before the reset, which discards the handle.
                s->Release(*s->main);
                s->main.reset();
            }
        }
        // The index moves only when a voice stays, since erasing slides the next one into its
        // place.
        for (std::size_t i = 0; i < s->oneShots.size();) {
            AudioSource::Voice& v = s->oneShots[i];
            if (advance(v, false)) {
                send(v, false);
                ++i;
            } else {
                s->Release(v);
                s->oneShots.erase(s->oneShots.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
    // Blank slots can go now that the loop is over.
    if (dirty) {
        std::erase(sources, nullptr);
        dirty = false;
    }
    output->EndFrame();
}

}  // namespace engine
