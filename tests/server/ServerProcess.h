/*
 * Runs the server binary as a child and lets a test follow its console through a pipe. Line is the
 * one place that reads the pipe, and WaitFor, Drain and ReadPorts go through it. Complete lines
 * are kept in `lines`, which WaitFor and Count search. ReadPorts has to be the first reader, since
 * it takes the next line to be the one with the ports. Stop signals the child and reaps it; the
 * destructor kills a child that has not been reaped.
 */
#pragma once

// The real kestrune-server as a child process on free loopback ports, for the end-to-end tests.
// Every wait is bounded and the process is always killed at the end.
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace kestrune::server::test {

using namespace std::chrono_literals;

class ServerProcess {
public:
    // `descriptors` > 0: the process starts with that soft and hard descriptor limit.
    explicit ServerProcess(std::vector<std::string> extra, long descriptors = 0) {
        int out[2];
        // Without a pipe no child is started: pid and fd stay -1, and the destructor has nothing
        // to do.
        if (::pipe(out) != 0) return;
        std::vector<std::string> args = {KESTRUNE_SERVER_BINARY, "--port", "0", "--web-port", "0", "--threads", "2"};
        args.insert(args.end(), extra.begin(), extra.end());
        pid = ::fork();
        if (pid == 0) {
            // Set between fork and exec, so the limit binds the server and not the test process.
            if (descriptors > 0) {
                rlimit limit{static_cast<rlim_t>(descriptors), static_cast<rlim_t>(descriptors)};
                ::setrlimit(RLIMIT_NOFILE, &limit);
            }
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            // execv needs a null-terminated array of pointers, which point into `args`, so that
            // must not change from here on. If execv fails, _exit(127) leaves without running the
            // exit handlers copied from the test process, and Stop reports 127.
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        // With the parent's write end closed, read returns 0 once no process holds the other one,
        // so Line need not wait out its time.
        fd = out[0];
    }
    ~ServerProcess() {
        // After Stop has reaped the child, the system may give its pid to another process, so it
        // must not be signalled again.
        if (pid > 0 && !exited) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (fd >= 0) ::close(fd);
    }

    // The next console line, or nullopt after the time-out.
    std::optional<std::string> Line(std::chrono::milliseconds timeout = 5000ms) {
        // Fixed once for the whole call, so output that arrives without a newline does not extend
        // the wait.
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (true) {
            // Buffered text is used before polling, as one read can bring several lines: "a\nb\nc"
            // gives "a" now and "b" on the next call, while "c" waits for its newline.
            std::size_t newline = pending.find('\n');
            if (newline != std::string::npos) {
                std::string line = pending.substr(0, newline);
                pending.erase(0, newline + 1);
                lines.push_back(line);
                return line;
            }
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
            char buffer[4096];
            ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) return std::nullopt;
            pending.append(buffer, static_cast<std::size_t>(n));
        }
    }
    // Reads console lines until one contains `fragment`.
    bool WaitFor(const std::string& fragment, std::chrono::milliseconds timeout = 5000ms) {
        // An earlier call may have read past the wanted line, so a match can come from before this
        // call.
        for (const std::string& line : lines)
            if (line.find(fragment) != std::string::npos) return true;
        // The time-out applies to each line, not to the whole search, which gives up after 100 new
        // lines.
        for (int i = 0; i < 100; ++i) {
            auto line = Line(timeout);
            if (!line) return false;
            if (line->find(fragment) != std::string::npos) return true;
        }
        return false;
    }
    // Sends the signal and returns the exit status, or -1 when it did not exit in time.
    int Stop(int signal) {
        ::kill(pid, signal);
        auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                exited = true;
                // A death by signal is reported the way shells do it: SIGKILL, number 9, gives
                // 137.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(10ms);
        }
        // `exited` stays false here, so the destructor still kills and reaps the child.
        return -1;
    }

    // Console lines read so far that contain `fragment`.
    int Count(const std::string& fragment) const {
        int count = 0;
        for (const std::string& line : lines) count += line.find(fragment) != std::string::npos;
        return count;
    }
    // Reads whatever the console wrote within `time`.
    void Drain(std::chrono::milliseconds time) {
        // The lines read here land in `lines`, so a Count that follows sees them. End of output
        // ends the wait early.
        auto until = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < until)
            if (!Line(std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now())))
                break;
    }

    pid_t pid = -1;
    int fd = -1;
    bool exited = false;
    std::string pending;
    std::vector<std::string> lines;
};

struct Ports {
    std::vector<int> matches;
    int web = 0;
};

inline std::optional<Ports> ReadPorts(ServerProcess& server) {
    auto first = server.Line();
    if (!first) return std::nullopt;
    std::smatch m;
    static const std::regex pattern(R"(match ports ([0-9 ]+), web port ([0-9]+))");
    if (!std::regex_search(*first, m, pattern)) return std::nullopt;
    Ports ports;
    std::string list = m[1];
    std::size_t start = 0;
    // Splits at spaces: "8000 8002" gives 8000 from 0 to 4, then 8002 from 5 to the end at 9, and
    // start becomes 10, which ends the loop.
    while (start < list.size()) {
        std::size_t end = list.find(' ', start);
        if (end == std::string::npos) end = list.size();
        ports.matches.push_back(std::stoi(list.substr(start, end - start)));
        start = end + 1;
    }
    ports.web = std::stoi(m[2]);
    return ports;
}

}  // namespace kestrune::server::test
