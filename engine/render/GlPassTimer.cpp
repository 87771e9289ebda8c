/*
 * Measures passes as sections of CPU time and, where timer queries exist, GPU time, and adds both
 * to the Renderer's totals. BeginFrame moves to the next of `ring` slots and first collects the
 * queries that slot issued last time round, so results come late but nothing stalls. Begin and End
 * must come in pairs after BeginFrame.
 */
#include "engine/render/GlPassTimer.h"

#include <epoxy/gl.h>

#include <ctime>

namespace engine::gl {
namespace {
double ClockMs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}
}  // namespace

PassTimer::PassTimer(bool gpuQueries) {
    // Timer queries are core in 3.3; a context that still lacks them gets CPU times only.
    queries = gpuQueries && (epoxy_gl_version() >= 33 || epoxy_has_gl_extension("GL_ARB_timer_query"));
    if (!queries) return;
    for (auto& frameSections : sections)
        for (Section& s : frameSections) glGenQueries(1, &s.query);
}

PassTimer::~PassTimer() {
    if (!queries) return;
    for (auto& frameSections : sections)
        for (Section& s : frameSections) glDeleteQueries(1, &s.query);
}

// Nanoseconds become milliseconds by 1e-6: 2,500,000 ns gives 2.5. Clearing `issued` keeps a
// result from being added twice.
void PassTimer::Collect(int slot) {
    for (Section& s : sections[slot]) {
        if (!s.issued) continue;
        GLint available = 0;
        glGetQueryObjectiv(s.query, GL_QUERY_RESULT_AVAILABLE, &available);
        // Still in flight after `ring` frames: dropped rather than waited for.
        if (available) {
            GLuint64 ns = 0;
            glGetQueryObjectui64v(s.query, GL_QUERY_RESULT, &ns);
            renderer->AddPassGpu(s.pass, static_cast<double>(ns) * 1e-6);
        }
        s.issued = false;
    }
}

void PassTimer::BeginFrame(Renderer& r, bool timing, bool waitForGpu) {
    renderer = &r;
    frame = (frame + 1) % ring;
    used = 0;
    open = -1;
    // Results of the frame drawn `ring` frames ago; its queries are reused below.
    if (queries) Collect(frame);
    on = timing;
    wait = waitForGpu;
    if (on) renderer->AddPassFrame();
}

void PassTimer::Begin(RenderPass pass) {
    // GL allows one GL_TIME_ELAPSED query at a time, so a Begin inside an open section is ignored,
    // as is one past the eighth section.
    if (!on || open >= 0 || used >= maxSections) return;
    open = used++;
    Section& s = sections[frame][open];
    s.pass = pass;
    if (wait) glFinish();
    // When waiting, the process clock also counts the work of other threads, which glFinish has
    // brought to an end.
    startedMs = ClockMs(wait ? CLOCK_PROCESS_CPUTIME_ID : CLOCK_THREAD_CPUTIME_ID);
    if (queries) {
        glBeginQuery(GL_TIME_ELAPSED, s.query);
        s.issued = true;
    }
}

void PassTimer::End() {
    if (!on || open < 0) return;
    Section& s = sections[frame][open];
    if (queries) glEndQuery(GL_TIME_ELAPSED);
    if (wait) glFinish();
    renderer->AddPassCpu(s.pass, ClockMs(wait ? CLOCK_PROCESS_CPUTIME_ID : CLOCK_THREAD_CPUTIME_ID) - startedMs);
    open = -1;
}

}  // namespace engine::gl
