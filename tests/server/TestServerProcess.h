#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The real kestrune-server (or another program) as a child process for the server's tests: its
// console read line by line, every wait bounded, killed at the end.
namespace kestrune::server::test {

using namespace std::chrono_literals;

struct ProcessOptions {
    // Entries NAME=value added to the child's environment.
    std::vector<std::string> environment;
    // Standard error joins the lines of standard output (in the order written), or is read apart
    // through Errors().
    bool mergeErrors = false;
    // Above 0: the child's soft and hard limit of open descriptors.
    long descriptors = 0;
};

class TestProcess {
public:
    explicit TestProcess(std::vector<std::string> argv, ProcessOptions options = {});
    ~TestProcess();
    TestProcess(const TestProcess&) = delete;
    TestProcess& operator=(const TestProcess&) = delete;

    // The next line of standard output, or nullopt after the time-out or at its end.
    std::optional<std::string> Line(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Reads lines until one contains `fragment` (lines already read count too).
    bool WaitFor(const std::string& fragment, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Lines read so far that contain `fragment`.
    int Count(const std::string& fragment) const;
    // Reads whatever the console writes within `time`.
    void Drain(std::chrono::milliseconds time);
    // All of standard error so far (empty when it is merged).
    std::string Errors();
    // Sends the signal; see Wait.
    int Stop(int signal, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // The exit status (128 + signal when killed), or -1 when it did not end in time.
    int Wait(std::chrono::milliseconds timeout);
    void Signal(int signal);

    pid_t pid = -1;
    std::vector<std::string> lines;

private:
    int out = -1;
    int err = -1;
    bool exited = false;
    std::string pending;
    std::string errors;
};

// The real server on free loopback ports with `extra` arguments.
std::vector<std::string> ServerArgs(std::vector<std::string> extra);

// The real server on free loopback ports with `extra` arguments, its warnings and errors among its
// console lines; `descriptors` > 0 limits its open descriptors.
class ServerProcess : public TestProcess {
public:
    explicit ServerProcess(std::vector<std::string> extra, long descriptors = 0)
        : TestProcess(ServerArgs(std::move(extra)), {{}, true, descriptors}) {}
};

struct StartLine {
    std::vector<int> matches;
    int web = -1;
    int admin = -1;
};
// The ports of the first line (the start line) of a server.
std::optional<StartLine> ReadStartLine(TestProcess& server);

// A loopback port that was free a moment ago.
int FreePort();

// A redis-server of the test's own on loopback, without persistence; nullopt-like (!Running())
// where redis-server is not installed.
class TestRedis {
public:
    explicit TestRedis(int port = 0);
    bool Running() const { return process && up; }
    int Port() const { return port; }
    std::string Url() const { return "redis://127.0.0.1:" + std::to_string(port); }
    void Kill();
    bool Restart();

private:
    bool Launch();
    int port;
    std::optional<TestProcess> process;
    bool up = false;
};

// Problems found in a Prometheus text exposition (format 0.0.4); empty when it follows the rules.
std::vector<std::string> ExpositionProblems(const std::string& text);
// The value of one sample ("name" or "name{labels}" exactly as written), or nullopt.
std::optional<double> SampleValue(const std::string& text, const std::string& series);

}  // namespace kestrune::server::test
