#pragma once

#include "engine/audio/AudioClip.h"

#include <memory>

namespace engine {

// The game's sounds, synthesised when first played (no sound files are shipped): a clip knows its
// length at once, and its samples are made the first time a sound device reads them, so headless
// runs never make any. Each is made once per process and shared; every call returns the same
// clip. One-shots fade to silence at their end; the loops repeat without a click.
struct GeneratedSounds {
    static constexpr int sampleRate = 22050;

    static std::shared_ptr<const AudioClip> Gunshot();       // rifle or pistol shot
    static std::shared_ptr<const AudioClip> Cannon();        // tank gun
    static std::shared_ptr<const AudioClip> Explosion();     // grenade, shell or vehicle blowing up
    static std::shared_ptr<const AudioClip> EngineHum();     // tank engine, loops
    static std::shared_ptr<const AudioClip> PropellerHum();  // plane engine, loops
    static std::shared_ptr<const AudioClip> Wind();          // air over a canopy, loops
    static std::shared_ptr<const AudioClip> Click();         // UI button
    static std::shared_ptr<const AudioClip> ReloadClick();   // magazine out and in
    static std::shared_ptr<const AudioClip> EmptyClick();    // dry fire
    static std::shared_ptr<const AudioClip> HitMarker();     // a shot that hit
    static std::shared_ptr<const AudioClip> HeadHit();       // a shot that hit a head: higher, longer
    static std::shared_ptr<const AudioClip> KillConfirm();   // a shot that killed: two rising ticks
    static std::shared_ptr<const AudioClip> Swish();         // melee swing
    static std::shared_ptr<const AudioClip> PinPull();       // a grenade's pin and lever

    // A shot of its own character: `seconds` long, noise low-passed at `cutoffHz` and decaying over
    // `decay` seconds, with a thump at `thumpHz`. One clip per set of values, shared as the others
    // are.
    static std::shared_ptr<const AudioClip> Shot(float seconds, unsigned seed, float cutoffHz, float decay,
                                                 float thumpHz, float thumpLevel);
};

}  // namespace engine
