/*
 * Checks the timing and mixing rules of AudioSource against the null backend, which plays nothing
 * but records voices. The fixture owns a World with one source; tests change the source, step the
 * world in 0.05 s frames, and look at the source's time and at the backend's live voices and its
 * history of started ones. Some changes, such as Stop or deactivating the object, show at once,
 * while volume, pitch, position and listener settings are read back after a step. AudioListener's
 * pause and volume are static, so the tests that set them put them back themselves.
 */
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/log/Log.h"
#include "engine/scene/World.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine;

namespace {

// At the default rate one sample lasts a millisecond, so a 0.5 s tone has 500 samples.
std::shared_ptr<const AudioClip> Tone(const char* name, float seconds, int rate = 1000) {
    return AudioClip::Create(name, std::vector<float>(static_cast<std::size_t>(seconds * rate), 0.25f), rate);
}

class AudioSourceTest : public testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        Log::Clear();
        object = world.CreateObject("speaker");
        source = object->AddComponent<AudioSource>();
    }
    // Gives access to the null backend's history and listener fields. The cast is to a reference,
    // so it throws std::bad_cast if the world runs on another backend.
    NullAudioBackend& backend() { return dynamic_cast<NullAudioBackend&>(world.Service<AudioSystem>().backend()); }
    // Frames of 0.05 s until the source falls silent (at most 100).
    int FramesUntilSilent() {
        // The limit keeps a looping source from hanging the test; a result of 100 means it was
        // still playing after 5 s of game time.
        int frames = 0;
        while (source->isPlaying() && frames < 100) {
            world.Step(0.05f);
            ++frames;
        }
        return frames;
    }

    World world;
    // Both are created by the world in SetUp and are not deleted here.
    GameObject* object = nullptr;
    AudioSource* source = nullptr;
};

}  // namespace

TEST_F(AudioSourceTest, NobodyAskingForADeviceMeansTheNullBackend) {
    EXPECT_EQ(Audio::output(), Audio::Output::Null);
    EXPECT_STREQ(world.Service<AudioSystem>().backendName(), "null");
}

TEST_F(AudioSourceTest, AClipThatDoesNotLoopEndsWithGameTime) {
    struct Case {
        float pitch;
        bool loop;
        // At pitch 1 the 0.5 s clip needs 10 frames of 0.05 s plus the starting frame, so 11.
        // Pitch 2 halves it to 5 + 1 = 6, and pitch 0.5 doubles it to 20 + 1 = 21. The last two
        // cases run into the 100 frame limit.
        int framesUntilSilent;
    } cases[] = {{1, false, 11}, {2, false, 6}, {0.5f, false, 21}, {-3, false, 100}, {1, true, 100}};
    // A 0.5 s clip: the frame it starts in does not count, so 0.5 s of frames after that.
    // A negative pitch is held at the lowest pitch rather than played backwards.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " loop " << c.loop);
        source->clip = Tone("tone", 0.5f);
        source->pitch = c.pitch;
        source->loop = c.loop;
        source->Play();
        EXPECT_TRUE(source->isPlaying());
        EXPECT_EQ(FramesUntilSilent(), c.framesUntilSilent);
        EXPECT_GE(source->time(), 0);
        EXPECT_LT(source->time(), 0.5f);
        source->Stop();
        // No step comes between Stop and this check: the voice must be gone at once.
        EXPECT_EQ(backend().activeVoices(), 0);
    }
    // The history outlasts the voices. Its last entry comes from the last case, which is the
    // looping one.
    ASSERT_FALSE(backend().history().empty());
    EXPECT_EQ(backend().history().back().clip, "tone");
    EXPECT_TRUE(backend().history().back().loop);
}

TEST_F(AudioSourceTest, OneShotsLayerOnTheSourceAndFollowItsVolumeAndPitch) {
    source->clip = Tone("hum", 1.0f);
    source->loop = true;
    source->volume = 0.5f;
    source->pitch = 1.25f;
    source->Play();
    source->PlayOneShot(Tone("shot", 0.2f), 1.0f);
    source->PlayOneShot(Tone("shell", 0.4f), 0.5f);
    source->PlayOneShot(nullptr);  // nothing to play
    world.Step(0.05f);
    ASSERT_EQ(backend().activeVoices(), 3);
    const auto& h = backend().history();
    ASSERT_EQ(h.size(), 3u);
    EXPECT_EQ(h[0].clip, "hum");
    EXPECT_TRUE(h[0].loop);
    // Volume 0.5 times the shot's scale: 0.5 * 1.0 = 0.5 and 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(h[1].gain, 0.5f);
    EXPECT_FLOAT_EQ(h[2].gain, 0.25f);
    EXPECT_FALSE(h[1].loop);
    for (const auto& s : h) EXPECT_FLOAT_EQ(s.pitch, 1.25f);

    // The one-shots end on their own (0.2 s and 0.4 s at pitch 1.25); the looping clip goes on.
    for (int i = 0; i < 4; ++i) world.Step(0.05f);
    // At pitch 1.25 the shot lasts 0.2 / 1.25 = 0.16 s and the shell 0.4 / 1.25 = 0.32 s. Four
    // frames after the starting one make 0.2 s, so only the shot has ended; three more make 0.35
    // s, which ends the shell too.
    EXPECT_EQ(backend().activeVoices(), 2);
    for (int i = 0; i < 3; ++i) world.Step(0.05f);
    EXPECT_EQ(backend().activeVoices(), 1);
    EXPECT_TRUE(source->isPlaying());

    // Only one-shots: still playing until they end. Stop silences everything at once.
    source->Stop();
    source->PlayOneShot(Tone("shot", 0.2f));
    EXPECT_TRUE(source->isPlaying());
    world.Step(0.05f);
    // The first shot is still sounding here, so the second must be added as a layer rather than
    // replace it, even with the same clip name.
    source->PlayOneShot(Tone("shot", 0.2f));
    world.Step(0.05f);
    EXPECT_EQ(backend().activeVoices(), 2);
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(backend().activeVoices(), 0);
}

TEST_F(AudioSourceTest, PauseHoldsThePlaceAndTimeCanBeSet) {
    source->clip = Tone("tone", 1.0f);
    source->Play();
    for (int i = 0; i < 5; ++i) world.Step(0.05f);
    // Five frames have run, but the starting one does not count: 4 * 0.05 = 0.2 s.
    EXPECT_NEAR(source->time(), 0.2f, 1e-4f);
    source->Pause();
    EXPECT_FALSE(source->isPlaying());
    for (int i = 0; i < 5; ++i) world.Step(0.05f);
    EXPECT_NEAR(source->time(), 0.2f, 1e-4f);
    // A paused source keeps its voice, which is how it can go on from the same place.
    ASSERT_EQ(backend().activeVoices(), 1);
    source->UnPause();
    world.Step(0.05f);
    EXPECT_NEAR(source->time(), 0.25f, 1e-4f);

    // A paused listener (a paused game) holds every source without stopping it.
    AudioListener::pause = true;
    world.Step(0.05f);
    // Put back right after the step, before any check can leave the test early. The voice still
    // reads as paused below because its settings change on the next step.
    AudioListener::pause = false;
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.25f, 1e-4f);
    ASSERT_EQ(backend().Voices().size(), 1u);
    EXPECT_TRUE(backend().Voices()[0].params.paused);
    world.Step(0.05f);
    EXPECT_FALSE(backend().Voices()[0].params.paused);
    EXPECT_NEAR(source->time(), 0.3f, 1e-4f);

    // Seeking restarts the voice at the new place; out-of-range times are held inside the clip.
    for (float t : {0.75f, -4.0f, 9.0f}) {
        SCOPED_TRACE(t);
        source->SetTime(t);
        world.Step(0.05f);
        EXPECT_GE(source->time(), 0);
        EXPECT_LT(source->time(), 1.0f);
        // Still one voice after a seek: the restarted voice takes the place of the old one.
        EXPECT_EQ(backend().activeVoices(), 1);
    }
}

TEST_F(AudioSourceTest, DisablingOrDestroyingTheObjectSilencesItsSource) {
    source->clip = Tone("tone", 10.0f);
    source->loop = true;
    source->Play();
    source->PlayOneShot(Tone("shot", 5.0f));
    world.Step(0.05f);
    ASSERT_EQ(backend().activeVoices(), 2);

    object->SetActive(false);
    // Checked without a step in between, so deactivating the object silences it immediately.
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(backend().activeVoices(), 0);
    source->Play();  // an inactive source cannot play
    source->PlayOneShot(Tone("shot", 5.0f));
    world.Step(0.05f);
    EXPECT_EQ(backend().activeVoices(), 0);

    // Becoming active again plays the clip when playOnAwake is set.
    object->SetActive(true);
    world.Step(0.05f);
    EXPECT_TRUE(source->isPlaying());
    // One voice, not two: the clip starts again but the interrupted one-shot does not. This test
    // does not set playOnAwake, so it relies on the default being true.
    EXPECT_EQ(backend().activeVoices(), 1);

    world.Destroy(object);
    world.Step(0.05f);
    EXPECT_EQ(backend().activeVoices(), 0);
}

TEST_F(AudioSourceTest, PlayOnAwakeStartsSourcesBuiltWithTheirClip) {
    for (bool playOnAwake : {true, false}) {
        SCOPED_TRACE(playOnAwake);
        AudioSource* built = nullptr;
        {
            // The clip and playOnAwake are assigned after AddComponent, so the start can only go
            // by them if it waits for the scope to close. That is why isPlaying is read after the
            // closing brace.
            World::BuildScope scope(world);
            built = world.CreateObject("engine")->AddComponent<AudioSource>();
            built->clip = Tone("hum", 1.0f);
            built->playOnAwake = playOnAwake;
        }
        EXPECT_EQ(built->isPlaying(), playOnAwake);
    }
}

TEST_F(AudioSourceTest, VoicesCarryGainPositionAndTheListener) {
    auto* ears = world.CreateObject("ears")->AddComponent<AudioListener>();
    ears->transform().SetPosition({1, 2, 3});
    object->transform().SetPosition({4, 5, 6});
    source->clip = Tone("tone", 1.0f);
    source->spatialBlend = 1;
    source->volume = 3;  // held at full volume
    source->Play();
    AudioListener::volume = 0.5f;
    world.Step(0.05f);
    // Safe to restore before the checks, since the backend keeps the listener gain it was given
    // during the step.
    AudioListener::volume = 1;
    EXPECT_EQ(backend().listenerPosition, (Vector3{1, 2, 3}));
    EXPECT_FLOAT_EQ(backend().listenerGain, 0.5f);
    const auto& h = backend().history();
    ASSERT_EQ(h.size(), 1u);
    // The voice gain is held at 1 and does not include the listener's 0.5, which the backend
    // receives separately.
    EXPECT_FLOAT_EQ(h[0].gain, 1);

    // Later changes reach the playing voice.
    source->mute = true;
    object->transform().SetPosition({7, 8, 9});
    world.Step(0.05f);
    auto voices = backend().Voices();
    ASSERT_EQ(voices.size(), 1u);
    // Muting sends a gain of 0 but keeps the voice alive, so the clip's place is not lost.
    EXPECT_FLOAT_EQ(voices[0].params.gain, 0);
    EXPECT_TRUE(voices[0].params.spatial);
    EXPECT_EQ(voices[0].params.position, (Vector3{7, 8, 9}));
}
