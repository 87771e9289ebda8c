/*
 * Holds the one process-wide clock source; until another is set, requests are answered at once
 * with no body.
 */
#include "src/profile/TimeSource.h"

namespace kestrune {

namespace {

std::shared_ptr<TimeSource>& Slot() {
    static std::shared_ptr<TimeSource> source = std::make_shared<NoReplyTimeSource>();
    return source;
}

}  // namespace

TimeSource& TimeSource::Current() { return *Slot(); }

void TimeSource::SetCurrent(std::shared_ptr<TimeSource> source) {
    // The slot is never left null, so Current dereferences it unchecked.
    Slot() = source ? std::move(source) : std::make_shared<NoReplyTimeSource>();
}

void NoReplyTimeSource::Get(const std::string&, Reply reply) { reply(std::nullopt); }

}  // namespace kestrune
