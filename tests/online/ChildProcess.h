#pragma once
// A child process for the end-to-end tests: its standard output on a pipe (or discarded), its first
// line read with a time-out, and a stop that waits a bounded time before it kills.
#include <gtest/gtest.h>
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
    ChildProcess(std::vector<std::string> args, bool capture) : name(args.empty() ? "" : args[0]) {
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
        if (capture) {
            ::close(out[1]);
            fd = out[0];
        }
    }
    // A child still running at the end is asked to stop, so that a sanitizer build checks it at exit. A child that
    // ended by itself or on SIGTERM with any other status than 0 fails the test: a crash, or a sanitizer's report (on
    // its standard error).
    ~ChildProcess() {
        if (pid > 0) Stop(SIGTERM);
        if (fd >= 0) ::close(fd);
        if (sent != SIGKILL && status != 0 && status != 128 + SIGTERM && status != -1)
            ADD_FAILURE() << name << " ended with status " << status << " (see its standard error)";
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    std::optional<std::string> FirstLine(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
        std::string pending;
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
        return pending.substr(0, pending.find('\n'));
    }
    // Sends the signal and waits up to 15 s (a sanitizer build checks for leaks at exit), then kills;
    // the status. One SIGTERM only: a second one would kill the child in the middle of that check.
    int Stop(int signal) {
        if (pid <= 0) return status;
        sent = signal;
        ::kill(pid, signal);
        for (int i = 0; i < 1500; ++i) {
            if (Reaped()) return status;
            Drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        sent = SIGKILL;
        ::kill(pid, SIGKILL);
        while (!Reaped()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return status;
    }

    // -1 means no child, or one already reaped. A caller that reaps it with waitpid must set this
    // itself, or Stop would signal a number the system may have reused.
    pid_t pid = -1;
    int fd = -1;

private:
    // What the child still writes goes nowhere, so that it never blocks on a full pipe while it stops.
    void Drain() {
        char buffer[4096];
        pollfd p{fd, POLLIN, 0};
        while (fd >= 0 && ::poll(&p, 1, 0) > 0 && ::read(fd, buffer, sizeof buffer) > 0) {
        }
    }
    bool Reaped() {
        int raw = 0;
        if (::waitpid(pid, &raw, WNOHANG) != pid) return false;
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        pid = -1;
        return true;
    }

    std::string name;
    int sent = 0;     // the last signal Stop sent
    int status = -1;  // how it ended when Stop saw it end; -1 when the test reaped it itself
};

}  // namespace kestrune::testing
