/*
 * Keeps recent console lines in memory and passes each one on to stderr and an optional file.
 * Every call works on the one LogState that State() creates on first use, so echo and file
 * settings apply to all later writes.
 */
#include "engine/log/Log.h"

#include "engine/log/ControlText.h"

#include <cstdio>
#include <fstream>
#include <memory>

namespace engine {
namespace {

struct LogState {
    std::vector<std::string> lines;
    // Unlike the size of lines, this never drops on trimming or Clear.
    std::uint64_t written = 0;
    bool echo = true;
    std::unique_ptr<std::ofstream> file;
};

LogState& State() {
    static LogState state;
    return state;
}

}  // namespace

void Log::Write(std::string_view raw) {
    LogState& s = State();
    // Outside text (a server's message) is written as it came, its controls escaped: one line stays
    // one line, and no escape sequence reaches the terminal.
    std::string escaped;
    if (HasControls(raw)) escaped = EscapeControls(raw);
    const std::string_view line = escaped.empty() ? raw : std::string_view(escaped);
    // Dropping a tenth at once spares shifting the whole vector on every write at the limit.
    if (s.lines.size() >= maxKeptLines) s.lines.erase(s.lines.begin(), s.lines.begin() + maxKeptLines / 10);
    s.lines.emplace_back(line);
    ++s.written;
    if (s.echo) std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    if (s.file) {
        *s.file << line << '\n';
        // Flushed per line, so the file is current if the process dies.
        s.file->flush();
    }
}

const std::vector<std::string>& Log::Lines() { return State().lines; }

bool Log::Contains(std::string_view fragment) {
    for (const std::string& line : State().lines)
        if (line.find(fragment) != std::string::npos) return true;
    return false;
}

std::uint64_t Log::WrittenCount() { return State().written; }

void Log::Clear() { State().lines.clear(); }

void Log::SetEcho(bool echo) { State().echo = echo; }

bool Log::SetFile(const std::string& path) {
    LogState& s = State();
    // The old file closes first: a failed open leaves no file logging.
    s.file.reset();
    if (path.empty()) return true;
    auto file = std::make_unique<std::ofstream>(path, std::ios::app);
    if (!*file) return false;
    s.file = std::move(file);
    return true;
}

}  // namespace engine
