#include "engine/render/FramePacer.h"

#include <algorithm>

namespace engine {
namespace {
// Frames watched before the first judgement, and the weight of each new frame in the running mean.
constexpr int kFramesToJudge = 20;
constexpr double kNewFrameWeight = 0.1;
// Busy for less than this share of the interval on average: the present did not wait.
constexpr double kUnsyncedShare = 0.7;
}  // namespace

FramePacer::FramePacer(double displayHz) : interval_(1.0 / (displayHz > 0 ? displayHz : 60.0)), meanBusy_(interval_) {}

double FramePacer::WaitAfter(double busySeconds) {
    if (!enabled || !(busySeconds >= 0)) return 0;
    meanBusy_ = seen_ == 0 ? busySeconds : meanBusy_ + (busySeconds - meanBusy_) * kNewFrameWeight;
    if (seen_ < kFramesToJudge) ++seen_;
    if (seen_ >= kFramesToJudge) capping_ = meanBusy_ < interval_ * kUnsyncedShare;
    return capping_ ? std::max(0.0, interval_ - busySeconds) : 0.0;
}

}  // namespace engine
