/*
 * Records what a source has under way without starting any sound itself. Play and PlayOneShot
 * store voices that have no handle yet, and the system's EndFrame starts, advances and retires
 * them. Stopping takes effect at once, through Release. Awake hands the system a raw pointer to
 * the source, so OnDestroy has to take it back.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioSystem.h"
#include "engine/scene/GameObject.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {
// A source firing faster than its one-shots end would otherwise pile up voices without bound.
constexpr std::size_t maxOneShots = 16;

bool Playable(const std::shared_ptr<const AudioClip>& c) { return c && c->samples() > 0; }
}  // namespace

void AudioSource::Awake() {
    if (!system) {
        system = &gameObject().world().Service<AudioSystem>();
        system->Add(this);
    }
}

void AudioSource::OnEnable() {
    if (playOnAwake && Playable(clip)) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() {
    Stop();
    if (system) system->Remove(this);
    system = nullptr;
}

void AudioSource::Release(Voice& voice) {
    if (voice.handle >= 0 && system) system->StopVoice(voice.handle);
    voice.handle = -1;
}

void AudioSource::Play() {
    if (!isActiveAndEnabled()) return;
    // Play may come before Awake has run; once the source is registered, the repeat does nothing.
    Awake();
    if (main) Release(*main);
    main.reset();
    paused = false;
    if (!Playable(clip)) return;
    main = Voice{clip};
}

void AudioSource::Stop() {
    if (main) Release(*main);
    main.reset();
    for (Voice& v : oneShots) Release(v);
    oneShots.clear();
    paused = false;
}

void AudioSource::Pause() { paused = true; }
void AudioSource::UnPause() { paused = false; }

void AudioSource::PlayOneShot(std::shared_ptr<const AudioClip> oneShot, float volumeScale) {
    if (!isActiveAndEnabled() || !Playable(oneShot)) return;
    Awake();
    // New shots go to the back, so the front is the oldest: a 17th pushes out the first.
    if (oneShots.size() >= maxOneShots) {
        Release(oneShots.front());
        oneShots.erase(oneShots.begin());
    }
    Voice v{std::move(oneShot)};
    v.volumeScale = std::isfinite(volumeScale) ? std::max(volumeScale, 0.0f) : 0.0f;
    oneShots.push_back(std::move(v));
}

bool AudioSource::isPlaying() const { return !paused && (main || !oneShots.empty()); }

void AudioSource::SetTime(float seconds) {
    if (!main) return;
    float length = main->clip->length();
    // Kept just below the length, since EndFrame ends or wraps a voice that has reached it: 5 s
    // into a 2 s clip lands a hair before 2 s.
    main->time = std::isfinite(seconds) ? std::clamp(seconds, 0.0f, std::nextafter(length, 0.0f)) : 0.0f;
    // The backend cannot seek a voice: start it again from the new place.
    Release(*main);
    main->sent = false;
    main->fresh = true;
}

}  // namespace engine
