#pragma once

#include "engine/audio/AudioBackend.h"
#include "engine/scene/World.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioListener;
class AudioSource;

// Which backend audio plays on. The default is Null, so tests and headless runs never touch a sound
// device; a windowed run asks for Device (running worlds switch at the end of their next frame). When
// no device opens the run falls back to Null with one console line, and does not try again.
struct Audio {
    enum class Output { Null, Device };
    static void SetOutput(Output output, std::string deviceName = {});
    static void SetHeadless(bool headless) { SetOutput(headless ? Output::Null : Output::Device); }
    static Output output();
};

// Keeps the play positions of every source and hands the voices to the backend at the end of each frame.
class AudioSystem final : public WorldSystem {
public:
    explicit AudioSystem(World& world);
    ~AudioSystem() override;
    SystemOrder order() const override { return SystemOrder::Audio; }

    void EndFrame() override;

    AudioBackend& backend() { return *output; }
    const char* backendName() const { return output->name(); }
    // Replaces the backend (tests); every voice restarts on it at its position.
    void SetBackend(std::unique_ptr<AudioBackend> backend);

    void Add(AudioSource* source);
    void Remove(AudioSource* source);
    void StopVoice(int handle);
    void AddListener(AudioListener* listener);
    void RemoveListener(AudioListener* listener);

private:
    World& world;
    std::unique_ptr<AudioBackend> output;
    std::vector<AudioSource*> sources;
    // Every listener of the world, so finding the one that hears needs no search of all objects.
    std::vector<AudioListener*> listeners;
    bool dirty = false;
    int choice = 0;  // the output choice the backend was opened for
};

}  // namespace engine
