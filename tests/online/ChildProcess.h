/*
 * Forks and executes a program given as an argument list, its path first. The constructor starts
 * it, FirstLine reads the pipe up to a newline, and Stop signals the child and reaps it. The
 * destructor stops it with SIGKILL before closing the pipe.
 */
#pragma once
// A child process for the end-to-end tests: its standard output on a pipe (or discarded), its first
// line read with a time-out, and a stop that waits a bounded time before it kills.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kestrune::testing {

class ChildProcess {
public:
    ChildProcess(std::vector<std::string> args, bool capture) {
        int out[2] = {-1, -1};
        if (capture && ::pipe(out) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            if (capture) {
                ::dup2(out[1], STDOUT_FILENO);
                ::close(out[0]);
                ::close(out[1]);
            } else {
                std::freopen("/dev/null", "w", stdout);
            }
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        // The parent gives up its write end; otherwise read would not see end of file once the
        // child has exited.
        if (capture) {
            ::close(out[1]);
            fd = out[0];
        }
    }
    ~ChildProcess() {
        Stop(SIGKILL);
        if (fd >= 0) ::close(fd);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    std::optional<std::string> FirstLine(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
        std::string pending;
        // One deadline covers all the reads, so output arriving in pieces can't extend the wait.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (pending.find('\n') == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
            char buffer[1024];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) return std::nullopt;
            pending.append(buffer, static_cast<std::size_t>(n));
        }
        // Bytes read past the newline are dropped with pending.
        return pending.substr(0, pending.find('\n'));
    }
    void Stop(int signal) {
        // kill with pid -1 would signal every process the user may signal.
        if (pid <= 0) return;
        ::kill(pid, signal);
        // 500 polls 10 ms apart give the child about 5 s to exit.
        for (int i = 0; i < 500; ++i) {
            if (::waitpid(pid, nullptr, WNOHANG) == pid) {
                pid = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }

    // -1 means no child, or one already reaped. A caller that reaps it with waitpid must set this
    // itself, or Stop would signal a number the system may have reused.
    pid_t pid = -1;
    int fd = -1;
};

}  // namespace kestrune::testing
