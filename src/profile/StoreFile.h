#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// Whole-file reads and crash-safe replacement for the settings and profile files.
class StoreFile {
public:
    enum class State { Missing, Read, Unopenable };
    // What one stat says of a file's version: a write in place changes its size or times, a
    // replacement its inode.
    struct Identity {
        std::uint64_t device = 0, inode = 0, size = 0;
        std::int64_t modifiedSeconds = 0, modifiedNanoseconds = 0, changedSeconds = 0, changedNanoseconds = 0;
        bool operator==(const Identity&) const = default;
    };
    struct Content {
        State state = State::Missing;
        std::string bytes;
        Identity identity;  // of the file read (State::Read)
    };

    static Content Read(const std::string& path);
    // One stat of the file: empty when it cannot be stat'ed; missing is set when it does not exist.
    static std::optional<Identity> Stat(const std::string& path, bool* missing = nullptr);

    // Replaces the file: the bytes go to a temporary file in the same folder, are flushed to disk
    // and then renamed over the old file, so a crash or a full disk mid-write leaves the old file
    // whole. Before the first write over a file that cannot be read (readable() says no), that
    // file is kept beside it as path + ".corrupt" (one copy, the latest) with one console line,
    // because reading it as empty must not silently destroy what it held.
    // False, with a console line, when writing fails; the old file is then unchanged. A caller that
    // passes error gets the reason there instead of the console line, to report it itself.
    // flushToDisk also waits for the disk before the rename, so even a power cut cannot leave an
    // empty file; it costs milliseconds, too much for files rewritten every frame.
    static bool Replace(const std::string& path, std::string_view bytes,
                        const std::function<bool(std::string_view)>& readable, bool flushToDisk,
                        std::string* error = nullptr);
    // The same, when the caller already knows whether the current file is unreadable.
    static bool ReplaceKnown(const std::string& path, std::string_view bytes, bool currentUnreadable, bool flushToDisk,
                             std::string* error = nullptr);

    static std::string CorruptPath(const std::string& path) { return path + ".corrupt"; }
};

}  // namespace kestrune
