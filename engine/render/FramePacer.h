#pragma once

namespace engine {

// Keeps a window from drawing faster than its display where vertical sync is asked for but not
// honoured (software rendering, Xvfb, some laptops' drivers): an idle menu would otherwise draw
// hundreds of frames a second and take a whole core. It watches how long each frame keeps the
// loop busy (work and present, without its own waits): a present that waits for the display
// keeps that near the display's interval, one that does not leaves it well short, and only then
// does the pacer ask for the rest of the interval to be waited out.
class FramePacer {
public:
    // The display's refresh rate in Hz; 0 or less (unknown): 60.
    explicit FramePacer(double displayHz = 0);

    // Given how long the last frame kept the loop busy, the seconds to wait before the next one.
    double WaitAfter(double busySeconds);
    // The waits are being asked for: vertical sync is not honoured.
    bool capping() const { return capping_; }
    double interval() const { return interval_; }
    // Off: never waits (the setting that lifts the cap).
    bool enabled = true;

private:
    double interval_;
    double meanBusy_;
    int seen_ = 0;
    bool capping_ = false;
};

}  // namespace engine
