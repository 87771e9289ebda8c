#pragma once

#include "engine/render/Renderer.h"

#include <cstdint>

namespace engine::gl {

// Times the passes of each frame for Renderer's readout: the drawing thread's CPU time around
// each section, and GPU time from timer queries that are read back a few frames later, without
// waiting for them. A pass may be timed in several sections a frame (the blended work before and
// after the sky); their times add up.
class PassTimer {
public:
    // `gpuQueries` false: CPU times only. A software renderer's timer queries time its command
    // recording, not the work of its rasterising threads, and across a change of framebuffer give
    // figures without meaning.
    explicit PassTimer(bool gpuQueries);
    ~PassTimer();
    PassTimer(const PassTimer&) = delete;
    PassTimer& operator=(const PassTimer&) = delete;

    // Starts a frame; `on` false leaves every Begin/End of the frame a no-op.
    void BeginFrame(Renderer& renderer, bool on, bool waitForGpu);
    void Begin(RenderPass pass);
    void End();

private:
    static constexpr int maxSections = 8;
    static constexpr int ring = 4;  // frames in flight before a query is reused
    struct Section {
        std::uint32_t query = 0;
        RenderPass pass = RenderPass::Opaque;
        bool issued = false;
    };
    void Collect(int slot);
    Renderer* renderer = nullptr;
    bool on = false, wait = false, queries = false;
    Section sections[ring][maxSections];
    int frame = 0, used = 0;
    int open = -1;  // section being timed, or -1
    double startedMs = 0;
};

}  // namespace engine::gl
