/*
 * Drives the engine's audio through the OpenAL backend and reads back what that backend reports as
 * playing. A test picks an output with the static Audio::SetOutput, builds a World, starts sounds
 * on AudioSource components and steps the world; the backend's Voices() is then compared with what
 * was asked for. The output choice is shared by the whole process, so the fixture puts it back to
 * Null after each test. Two tests cover the edges: a device name that cannot be opened, and a
 * choice made after the world already has a sound playing.
 */
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/log/Log.h"
#include "engine/scene/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace engine;

namespace {

std::shared_ptr<const AudioClip> Tone(const char* name, float seconds) {
    // A flat signal at 8000 samples a second: 2.0 seconds gives 16000 samples. The length decides
    // when a clip ends.
    return AudioClip::Create(name, std::vector<float>(static_cast<std::size_t>(seconds * 8000), 0.1f), 8000);
}

// OpenAL Soft's silent driver: a real device and mixer, never a sound card.
class AudioDeviceTest : public testing::Test {
protected:
    void SetUp() override {
        // Has to be set before OpenAL is first opened in a test. The last argument replaces a
        // value already in the environment, so a developer's own setting cannot bring in a sound
        // card.
        setenv("ALSOFT_DRIVERS", "null", 1);
        Log::SetEcho(false);
        // Tests here check the exact lines logged, so lines left by an earlier test must go first.
        Log::Clear();
    }
    void TearDown() override { Audio::SetOutput(Audio::Output::Null); }
};

// Finds the first voice playing the named clip, or null. The pointer leads into the caller's
// vector, so it is good only until that vector is changed or reassigned.
const AudioVoiceState* VoiceOf(const std::vector<AudioVoiceState>& voices, const std::string& clip) {
    auto it = std::find_if(voices.begin(), voices.end(), [&](const auto& v) { return v.clip == clip; });
    return it == voices.end() ? nullptr : &*it;
}

}  // namespace

TEST_F(AudioDeviceTest, DeviceVoicesCarryGainPitchLoopingAndLayeredOneShots) {
    Audio::SetOutput(Audio::Output::Device);
    World world;
    AudioSystem& audio = world.Service<AudioSystem>();
    ASSERT_STREQ(audio.backendName(), "openal");
    // An empty log shows the device opened without the fallback message that a missing device
    // leaves.
    EXPECT_TRUE(Log::Lines().empty());

    GameObject* tank = world.CreateObject("tank");
    tank->transform().SetPosition({2, 0, 5});
    auto* source = tank->AddComponent<AudioSource>();
    source->clip = Tone("hum", 1.0f);
    source->loop = true;
    source->volume = 0.5f;
    source->pitch = 1.3f;
    source->spatialBlend = 1;
    source->Play();
    source->PlayOneShot(Tone("cannon", 2.0f), 0.8f);
    source->PlayOneShot(Tone("shell", 2.0f), 0.25f);
    world.Step(0.02f);

    auto voices = audio.backend().Voices();
    ASSERT_EQ(voices.size(), 3u);
    struct Expect {
        const char* clip;
        float gain;
        // One-shot gain is the source volume times the shot's own scale: 0.5 * 0.8 = 0.4 for the
        // cannon and 0.5 * 0.25 = 0.125 for the shell.
        bool loop;
    } expected[] = {{"hum", 0.5f, true}, {"cannon", 0.4f, false}, {"shell", 0.125f, false}};
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.clip);
        const AudioVoiceState* v = VoiceOf(voices, e.clip);
        ASSERT_TRUE(v);
        EXPECT_TRUE(v->playing);
        EXPECT_FLOAT_EQ(v->params.gain, e.gain);
        EXPECT_FLOAT_EQ(v->params.pitch, 1.3f);
        EXPECT_EQ(v->params.loop, e.loop);
        EXPECT_TRUE(v->params.spatial);
        EXPECT_EQ(v->params.position, (Vector3{2, 0, 5}));  // back in our axes after the handedness flip
    }

    // Changes reach the device on the next frame; pause and stop reach every layer.
    source->pitch = 0.8f;
    source->Pause();
    world.Step(0.02f);
    voices = audio.backend().Voices();
    // Pausing keeps all three voices and marks them paused; only Stop brings the count to zero.
    ASSERT_EQ(voices.size(), 3u);
    for (const auto& v : voices) {
        EXPECT_FLOAT_EQ(v.params.pitch, 0.8f);
        EXPECT_TRUE(v.params.paused);
    }
    source->Stop();
    world.Step(0.02f);
    EXPECT_EQ(audio.backend().activeVoices(), 0);
}

TEST_F(AudioDeviceTest, ManyOneShotsShareTheSourcePoolWithoutDroppingTheLoop) {
    Audio::SetOutput(Audio::Output::Device);
    World world;
    AudioSystem& audio = world.Service<AudioSystem>();
    ASSERT_STREQ(audio.backendName(), "openal");
    auto* engineSound = world.CreateObject("engine")->AddComponent<AudioSource>();
    engineSound->clip = Tone("hum", 1.0f);
    engineSound->loop = true;
    engineSound->Play();
    auto shot = Tone("shot", 3.0f);
    // 40 steps of 0.01 s make 0.4 s, far less than the 3 s shot, so no shot ends by itself. With
    // the hum that is 41 sounds for at most 32 voices: some shots must give way, and the loop must
    // not be one of them.
    for (int i = 0; i < 40; ++i) {
        world.CreateObject("gun")->AddComponent<AudioSource>()->PlayOneShot(shot);
        world.Step(0.01f);
    }
    auto voices = audio.backend().Voices();
    EXPECT_LE(voices.size(), 32u);
    EXPECT_TRUE(VoiceOf(voices, "hum"));
    EXPECT_TRUE(engineSound->isPlaying());
}

TEST_F(AudioDeviceTest, NoDeviceFallsBackToSilenceWithOneConsoleLine) {
    Audio::SetOutput(Audio::Output::Device, "no such sound device");
    // Two worlds in turn ask for the same missing device, yet one log line is expected at the end:
    // the first failure sets the output to Null for the second run too.
    for (int run = 0; run < 2; ++run) {
        World world;
        auto* source = world.CreateObject("speaker")->AddComponent<AudioSource>();
        EXPECT_STREQ(world.Service<AudioSystem>().backendName(), "null");
        source->clip = Tone("tone", 0.1f);
        source->Play();
        // 10 steps of 0.02 s cover 0.2 s, twice the length of the 0.1 s clip.
        for (int i = 0; i < 10; ++i) world.Step(0.02f);
        EXPECT_FALSE(source->isPlaying());  // still timed without a device
    }
    EXPECT_EQ(Audio::output(), Audio::Output::Null);
    ASSERT_EQ(Log::Lines().size(), 1u);
    EXPECT_TRUE(Log::Contains("no sound device"));
}

TEST_F(AudioDeviceTest, AWorldBuiltBeforeTheChoiceMovesItsVoicesToTheDevice) {
    World world;
    auto* source = world.CreateObject("speaker")->AddComponent<AudioSource>();
    source->clip = Tone("hum", 1.0f);
    source->loop = true;
    source->Play();
    for (int i = 0; i < 10; ++i) world.Step(0.02f);
    ASSERT_STREQ(world.Service<AudioSystem>().backendName(), "null");

    Audio::SetOutput(Audio::Output::Device);
    // The running world takes up the new output while stepping, so the backend name is checked
    // after a step.
    world.Step(0.02f);
    AudioSystem& audio = world.Service<AudioSystem>();
    ASSERT_STREQ(audio.backendName(), "openal");
    world.Step(0.02f);
    auto voices = audio.backend().Voices();
    // Exactly one voice: the loop was carried over, neither lost nor started twice.
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_TRUE(voices[0].playing);
    EXPECT_TRUE(voices[0].params.loop);
}
