/*
 * Plays clips through OpenAL on a fixed pool of sources, with one device and context shared by all
 * backends. Start uploads a clip to a cached buffer, claims a slot and returns a handle that
 * Update and Stop later resolve; once the slot is reused, the old handle finds nothing. A slot in
 * use holds its clip, while the buffer cache only watches clips, so EndFrame can free the buffers
 * of clips that are gone. CreateOpenAlBackend is the way in and gives null and a reason when the
 * device, context or sources can't be had.
 */
#include "engine/audio/AudioBackend.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace engine {
namespace {

// Opening a device on a machine without one makes the sound libraries print a screenful to stderr;
// the run reports it in one console line instead. Someone debugging sound sets ALSOFT_LOGLEVEL and
// sees everything.
class QuietStderr {
public:
    // Redirects descriptor 2 itself, so libraries that write to it directly are silenced too. This
    // holds for the whole process: other threads' stderr output is lost as well while the object
    // lives.
    QuietStderr() {
        if (std::getenv("ALSOFT_LOGLEVEL")) return;
        int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null < 0) return;
        // Anything still buffered must reach the real stderr before the switch.
        std::fflush(stderr);
        saved = ::dup(2);
        if (saved >= 0) ::dup2(null, 2);
        ::close(null);
    }
    ~QuietStderr() {
        if (saved < 0) return;
        // Flushed while still redirected, so text buffered in the quiet period doesn't turn up
        // afterwards.
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    // A duplicate of the real stderr; -1 means nothing was redirected and the destructor has
    // nothing to restore.
    int saved = -1;
};

// OpenAL has one current context per process, so every backend shares one device and context.
class Device {
public:
    // Hands out the live device if there is one, and then ignores the name. Otherwise it opens one
    // and makes its context current; on failure it undoes the steps already taken and returns
    // null.
    static std::shared_ptr<Device> Open(const std::string& name, std::string* error) {
        static std::mutex mutex;
        // Weak, so the device closes with its last backend and a later Open starts afresh.
        static std::weak_ptr<Device> shared;
        std::lock_guard lock(mutex);
        if (auto d = shared.lock()) return d;
        ALCdevice* device = nullptr;
        {
            QuietStderr quiet;
            device = alcOpenDevice(name.empty() ? nullptr : name.c_str());
        }
        if (!device) {
            if (error)
                *error = name.empty() ? "the default device did not open" : "device \"" + name + "\" did not open";
            return nullptr;
        }
        ALCcontext* context = alcCreateContext(device, nullptr);
        if (!context || alcMakeContextCurrent(context) != ALC_TRUE) {
            if (context) alcDestroyContext(context);
            alcCloseDevice(device);
            if (error) *error = "no audio context";
            return nullptr;
        }
        // The constructor is private, so std::make_shared could not reach it.
        auto d = std::shared_ptr<Device>(new Device(device, context));
        shared = d;
        return d;
    }
    // The order matters: a context must not be current when destroyed, and must be gone before its
    // device closes.
    ~Device() {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        alcCloseDevice(device);
    }
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

private:
    Device(ALCdevice* d, ALCcontext* c) : device(d), context(c) {}
    ALCdevice* device;
    ALCcontext* context;
};

// Our world is left-handed with +Z forward; OpenAL's is right-handed with -Z forward.
void ToAl(Vector3 v, ALfloat out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    // Flipping one axis changes the handedness: (1, 2, 3) becomes (1, 2, -3).
    out[2] = -v.z;
}

class OpenAlBackend final : public AudioBackend {
public:
    // Also the base of the handle encoding, see Handle and Find.
    static constexpr int poolSize = 32;

    explicit OpenAlBackend(std::shared_ptr<Device> d) : device(std::move(d)) {
        alGetError();
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
        alDopplerFactor(0);  // positions jump between frames; no velocities are given
        for (Slot& s : slots) alGenSources(1, &s.source);
        // Clears any error from the calls above; ok() finds out whether the sources really exist.
        alGetError();
    }

    // Sources go before buffers, since OpenAL refuses to delete a buffer still attached to a
    // source. The device member is released only after this body, so the context still exists
    // here.
    ~OpenAlBackend() override {
        for (Slot& s : slots) {
            alSourceStop(s.source);
            alSourcei(s.source, AL_BUFFER, 0);
            alDeleteSources(1, &s.source);
        }
        for (auto& [clip, b] : buffers) alDeleteBuffers(1, &b.buffer);
    }

    bool ok() const {
        return std::all_of(std::begin(slots), std::end(slots), [](const Slot& s) { return alIsSource(s.source); });
    }

    const char* name() const override { return "openal"; }

    int Start(const std::shared_ptr<const AudioClip>& clip, const AudioVoiceParams& p, float offset) override {
        if (!clip || clip->samples() == 0) return -1;
        // Done before a slot is picked, so a failed upload cuts off no playing sound.
        ALuint buffer = BufferOf(clip);
        if (!buffer) return -1;
        int index = FreeSlot();
        Slot& s = slots[index];
        Release(s);
        s.clip = clip;
        // The new generation makes handles to the slot's earlier sound stale. Its 24 bits keep
        // handles inside an int: 16777215 * 32 + 31 is 536870911.
        s.generation = (s.generation + 1) & 0xFFFFFF;
        s.startedAt = ++starts;
        s.oneShot = !p.loop;
        alSourcei(s.source, AL_BUFFER, static_cast<ALint>(buffer));
        Apply(s, p);
        // The gain is set before the voice starts, so nothing sounds at a wrong level first.
        alSourcef(s.source, AL_SEC_OFFSET, std::clamp(offset, 0.0f, clip->length()));
        // A voice started paused stays in OpenAL's initial state, which FreeSlot does not mistake
        // for a finished one.
        if (!p.paused) alSourcePlay(s.source);
        s.paused = p.paused;
        return Handle(index, s.generation);
    }

    void Update(int voice, const AudioVoiceParams& p) override {
        Slot* s = Find(voice);
        if (!s) return;
        Apply(*s, p);
        // Sent only on a change, because alSourcePlay on a source that is already playing restarts
        // it from the beginning.
        if (p.paused != s->paused) {
            if (p.paused)
                alSourcePause(s->source);
            else
                alSourcePlay(s->source);
            s->paused = p.paused;
        }
    }

    void Stop(int voice) override {
        if (Slot* s = Find(voice)) Release(*s);
    }

    void SetListener(Vector3 position, Quaternion rotation, float gain) override {
        // OpenAL wants the orientation as six floats, the forward vector and then up, both
        // converted like positions.
        ALfloat at[3], pos[3], orientation[6];
        ToAl(position, pos);
        ToAl(rotation * Vector3::forward(), at);
        ToAl(rotation * Vector3::up(), orientation + 3);
        std::copy(at, at + 3, orientation);
        alListenerfv(AL_POSITION, pos);
        alListenerfv(AL_ORIENTATION, orientation);
        alListenerf(AL_GAIN, gain);
    }

    void EndFrame() override {
        // Buffers of clips nobody holds any more are freed; no slot plays them (slots hold their clip).
        for (auto it = buffers.begin(); it != buffers.end();) {
            if (it->second.clip.expired()) {
                alDeleteBuffers(1, &it->second.buffer);
                it = buffers.erase(it);
            } else {
                ++it;
            }
        }
        // OpenAL holds a recorded error until it is read, so leftovers from the frame are dropped
        // here.
        alGetError();
    }

    // A sound that has played out is still listed, with playing false, until its slot is released.
    std::vector<AudioVoiceState> Voices() const override {
        std::vector<AudioVoiceState> out;
        for (const Slot& s : slots)
            if (s.clip) out.push_back(Read(s));
        return out;
    }

    int activeVoices() const override {
        return static_cast<int>(
            std::count_if(std::begin(slots), std::end(slots), [](const Slot& s) { return s.clip != nullptr; }));
    }

private:
    // A set clip marks the slot as taken and keeps the clip alive, and with it the buffer, since
    // EndFrame deletes only the buffers of expired clips.
    struct Slot {
        ALuint source = 0;
        std::shared_ptr<const AudioClip> clip;  // none: free
        // Survives Release, so that the next Start can move on from it.
        int generation = 0;
        std::uint64_t startedAt = 0;
        bool oneShot = false;
        bool paused = false;
    };
    // The weak pointer lets the clip die despite the cache, and tells a dead entry from a new clip
    // at the same address.
    struct Buffer {
        std::weak_ptr<const AudioClip> clip;
        ALuint buffer = 0;
    };

    // What the device really holds for a voice, read back from OpenAL.
    static AudioVoiceState Read(const Slot& slot) {
        const Slot* s = &slot;
        AudioVoiceState state;
        state.clip = s->clip->name;
        ALint value = 0;
        alGetSourcef(s->source, AL_GAIN, &state.params.gain);
        alGetSourcef(s->source, AL_PITCH, &state.params.pitch);
        alGetSourcei(s->source, AL_LOOPING, &value);
        state.params.loop = value == AL_TRUE;
        alGetSourcei(s->source, AL_SOURCE_RELATIVE, &value);
        // Apply makes non-spatial voices listener-relative, so the flag reads back inverted.
        state.params.spatial = value != AL_TRUE;
        ALfloat pos[3] = {0, 0, 0};
        alGetSourcefv(s->source, AL_POSITION, pos);
        state.params.position = {pos[0], pos[1], -pos[2]};
        alGetSourcef(s->source, AL_REFERENCE_DISTANCE, &state.params.minDistance);
        alGetSourcef(s->source, AL_MAX_DISTANCE, &state.params.maxDistance);
        alGetSourcei(s->source, AL_SOURCE_STATE, &value);
        state.playing = value == AL_PLAYING;
        state.params.paused = value == AL_PAUSED;
        return state;
    }

    // Slot 5 in generation 3 gives 3 * 32 + 5 = 101; Find gets back 101 % 32 = 5 and 101 / 32 = 3.
    static int Handle(int index, int generation) { return generation * poolSize + index; }

    const Slot* Find(int voice) const {
        // Catches the -1 of a failed Start, whose remainder would index before the first slot.
        if (voice < 0) return nullptr;
        const Slot& s = slots[voice % poolSize];
        return s.clip && s.generation == voice / poolSize ? &s : nullptr;
    }
    Slot* Find(int voice) { return const_cast<Slot*>(std::as_const(*this).Find(voice)); }

    // Stops before detaching, because OpenAL rejects a buffer change on a playing source. Dropping
    // the clip is what marks the slot free.
    void Release(Slot& s) {
        if (!s.clip) return;
        alSourceStop(s.source);
        alSourcei(s.source, AL_BUFFER, 0);
        s.clip.reset();
    }

    // A free slot, or the one a new sound takes over when all play: the oldest one-shot, else the oldest.
    int FreeSlot() {
        int best = -1;
        for (int i = 0; i < poolSize; ++i) {
            Slot& s = slots[i];
            if (!s.clip) return i;
            ALint state = AL_STOPPED;
            alGetSourcei(s.source, AL_SOURCE_STATE, &state);
            if (state == AL_STOPPED) {
                Release(s);  // played out ahead of its bookkeeping
                return i;
            }
            // Pairs compare left to right and false sorts before true, so a one-shot from start 90
            // gives way before a loop from start 10.
            auto rank = [](const Slot& x) { return std::pair{!x.oneShot, x.startedAt}; };
            if (best < 0 || rank(s) < rank(slots[best])) best = i;
        }
        return best;
    }

    // Uploads a clip as 16-bit mono on first use and reuses that buffer afterwards. A failed
    // upload returns 0 and is not cached, so the next Start tries again.
    ALuint BufferOf(const std::shared_ptr<const AudioClip>& clip) {
        auto it = buffers.find(clip.get());
        if (it != buffers.end()) {
            if (!it->second.clip.expired()) return it->second.buffer;
            alDeleteBuffers(1, &it->second.buffer);  // another clip now lives at that address
            buffers.erase(it);
        }
        const std::vector<float>& samples = clip->GetData();
        std::vector<std::int16_t> pcm(samples.size());
        // Clamping keeps loud samples from wrapping: 1.0 and 1.5 both become 32767, and -1.0
        // becomes -32767.
        for (std::size_t i = 0; i < samples.size(); ++i)
            pcm[i] = static_cast<std::int16_t>(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
        // Clears older errors, so the check below sees only those of this upload.
        alGetError();
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        alBufferData(buffer, AL_FORMAT_MONO16, pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(std::int16_t)),
                     clip->frequency());
        if (alGetError() != AL_NO_ERROR) {
            if (alIsBuffer(buffer)) alDeleteBuffers(1, &buffer);
            return 0;
        }
        buffers[clip.get()] = {clip, buffer};
        return buffer;
    }

    void Apply(Slot& s, const AudioVoiceParams& p) {
        alSourcef(s.source, AL_GAIN, std::clamp(p.gain, 0.0f, 1.0f));
        // OpenAL requires a pitch above zero.
        alSourcef(s.source, AL_PITCH, std::max(p.pitch, 0.01f));
        alSourcei(s.source, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
        // A non-spatial voice sits at the listener, at relative position zero with no rolloff, so
        // distance and direction don't affect it.
        alSourcei(s.source, AL_SOURCE_RELATIVE, p.spatial ? AL_FALSE : AL_TRUE);
        ALfloat pos[3] = {0, 0, 0};
        if (p.spatial) ToAl(p.position, pos);
        alSourcefv(s.source, AL_POSITION, pos);
        alSourcef(s.source, AL_REFERENCE_DISTANCE, std::max(p.minDistance, 0.01f));
        alSourcef(s.source, AL_MAX_DISTANCE, std::max(p.maxDistance, p.minDistance));
        // With a rolloff of 1 the gain falls as minDistance over distance: a minDistance of 2
        // gives a quarter at 8 units. Past maxDistance it falls no further.
        alSourcef(s.source, AL_ROLLOFF_FACTOR, p.spatial ? 1.0f : 0.0f);
    }

    std::shared_ptr<Device> device;
    Slot slots[poolSize];
    std::unordered_map<const AudioClip*, Buffer> buffers;
    std::uint64_t starts = 0;
};

}  // namespace

std::unique_ptr<AudioBackend> CreateOpenAlBackend(const std::string& deviceName, std::string* error) {
    auto device = Device::Open(deviceName, error);
    if (!device) return nullptr;
    auto backend = std::make_unique<OpenAlBackend>(std::move(device));
    // On this failure the backend's destructor deletes the sources that were made and lets go of
    // the device.
    if (!backend->ok()) {
        if (error) *error = "no audio sources";
        return nullptr;
    }
    return backend;
}

}  // namespace engine
