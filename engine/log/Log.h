#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The console: every line the game writes is kept (tests read them back) and printed.
class Log {
public:
    static void Write(std::string_view line);
    static const std::vector<std::string>& Lines();
    static bool Contains(std::string_view fragment);
    // Every line written so far, the ones no longer kept included: what was written after a moment
    // is the last (WrittenCount() - count then) of Lines().
    static std::uint64_t WrittenCount();
    static void Clear();

    // Lines are echoed to stderr unless silenced (tests keep their output readable).
    static void SetEcho(bool echo);
    // Also append every line to this file; an empty path stops it. Returns false when it cannot be opened.
    static bool SetFile(const std::string& path);
    // The kept lines are bounded so a long run cannot grow without limit; the oldest go first.
    static constexpr std::size_t maxKeptLines = 10000;
};

}  // namespace engine
