/*
 * Reads whole files and replaces them by a rename, so that a path holds either its old bytes or
 * its new ones. Replace reads the current file and asks the caller's test whether it is readable,
 * then ReplaceKnown fills a temporary file, keeps an unreadable old file under a second name and
 * renames last. Read and Stat also give an identity by which a caller can tell that a file has
 * changed.
 */
#include "src/profile/StoreFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/log/Log.h"
#include "engine/platform/Platform.h"

namespace kestrune {
namespace {

bool WriteAll(int fd, std::string_view bytes) {
    // One write may take fewer bytes than asked, so the loop goes on with the rest; a call
    // interrupted by a signal is repeated.
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

StoreFile::Identity IdentityOf(const struct stat& st) {
    StoreFile::Identity id;
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    id.size = static_cast<std::uint64_t>(st.st_size);
    id.modifiedSeconds = st.st_mtim.tv_sec;
    id.modifiedNanoseconds = st.st_mtim.tv_nsec;
    id.changedSeconds = st.st_ctim.tv_sec;
    id.changedNanoseconds = st.st_ctim.tv_nsec;
    return id;
}

void Fail(const std::string& reason, std::string* error) {
    if (error)
        *error = reason;
    else
        engine::Log::Write(reason);
}

}  // namespace

StoreFile::Content StoreFile::Read(const std::string& path) {
    Content content;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // ENOTDIR means that a folder in the path is really a file, so nothing can exist there.
        // After other errors there may be contents worth keeping.
        content.state = (errno == ENOENT || errno == ENOTDIR) ? State::Missing : State::Unopenable;
        return content;
    }
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            content.state = State::Unopenable;
            // A partly read file must not pass for a whole one.
            content.bytes.clear();
            return content;
        }
        if (n == 0) break;
        content.bytes.append(buffer, static_cast<std::size_t>(n));
    }
    struct stat st {};
    // Asked of the open descriptor, not the path, so a file renamed over the path meanwhile cannot
    // lend its identity to these bytes.
    if (::fstat(fd, &st) == 0) content.identity = IdentityOf(st);
    ::close(fd);
    content.state = State::Read;
    return content;
}

std::optional<StoreFile::Identity> StoreFile::Stat(const std::string& path, bool* missing) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (missing) *missing = errno == ENOENT || errno == ENOTDIR;
        return std::nullopt;
    }
    if (missing) *missing = false;
    return IdentityOf(st);
}

bool StoreFile::Replace(const std::string& path, std::string_view bytes,
                        const std::function<bool(std::string_view)>& readable, bool flushToDisk, std::string* error) {
    Content current = Read(path);
    // A missing file does not count as unreadable, as there is nothing to keep.
    bool unreadable = current.state == State::Unopenable || (current.state == State::Read && !readable(current.bytes));
    return ReplaceKnown(path, bytes, unreadable, flushToDisk, error);
}

bool StoreFile::ReplaceKnown(const std::string& path, std::string_view bytes, bool currentUnreadable, bool flushToDisk,
                             std::string* error) {
    std::filesystem::path target(path);
    if (target.has_parent_path()) engine::Platform::EnsureFolder(target.parent_path().string());

    // A rename cannot cross file systems, hence the same folder. O_TRUNC below clears what an
    // interrupted run left under this name.
    const std::string temporary = path + ".tmp";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        Fail("could not write " + path + ": " + std::strerror(errno), error);
        return false;
    }
    errno = 0;
    bool ok = WriteAll(fd, bytes) && (!flushToDisk || ::fsync(fd) == 0);
    // Taken before close can change errno; if it is 0 when the step fails, EIO is reported.
    int writeError = errno;
    // The close stands first in the condition so that the descriptor is released even after a
    // failed write.
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        ::unlink(temporary.c_str());
        Fail("could not write " + path + ": " + std::strerror(writeError ? writeError : EIO), error);
        return false;
    }

    if (currentUnreadable) {
        // A second name (or a copy), not a move: if the rename below fails, the old file is still
        // where it was instead of nowhere.
        std::error_code ec;
        const std::string kept = CorruptPath(path);
        // A hard link cannot be made over an existing name, so the earlier kept file goes first.
        // Where linking fails, a copy is tried.
        std::filesystem::remove(kept, ec);
        std::filesystem::create_hard_link(path, kept, ec);
        if (ec) std::filesystem::copy_file(path, kept, std::filesystem::copy_options::overwrite_existing, ec);
        if (ec)
            engine::Log::Write("could not keep unreadable " + path + ": " + ec.message());
        else
            engine::Log::Write("unreadable " + path + " kept as " + CorruptPath(path));
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        ::unlink(temporary.c_str());
        Fail("could not write " + path + ": " + ec.message(), error);
        return false;
    }
    return true;
}

}  // namespace kestrune
