#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kestrune {

// Where the web service's clock comes from. A request completes later, on the main thread, with the
// reply body or with nothing (no reply, a failed request). The profile keeps one process-wide source
// so tests can answer for the service.
class TimeSource {
public:
    using Reply = std::function<void(std::optional<std::string> body)>;

    virtual ~TimeSource() = default;
    // Calls reply exactly once, on the main thread (a network source posts it there); it may call it
    // before returning.
    virtual void Get(const std::string& url, Reply reply) = 0;

    static TimeSource& Current();
    // Null puts back the default.
    static void SetCurrent(std::shared_ptr<TimeSource> source);
};

// The default until the HTTP client is part of the game: every request ends with no reply, so the
// daily and video clocks stay as they are.
class NoReplyTimeSource final : public TimeSource {
public:
    void Get(const std::string& url, Reply reply) override;
};

}  // namespace kestrune
