/*
 * Runs programs as child processes, reads their console through pipes, and supplies helpers for a
 * server under test, a private Redis and the checking of metrics text. A child's standard output
 * flows from its pipe into a buffer that Line cuts into lines; WaitFor and Drain are built on
 * Line, and the lines it returns stay on record for Count. Standard error, when kept apart, is
 * collected without blocking. Line and Wait work against a steady-clock deadline, so a silent
 * child cannot hang them. ReadStartLine must come before other reads of a server, because it takes
 * the next line as the start line.
 */
#include "TestServerProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <thread>

namespace kestrune::server::test {

using namespace std::chrono_literals;

// If a pipe cannot be made, pid and both descriptors stay at -1; the other methods then find no
// output and no exit status.
TestProcess::TestProcess(std::vector<std::string> argv, ProcessOptions options) {
    int o[2], e[2] = {-1, -1};
    if (::pipe(o) != 0) return;
    if (!options.mergeErrors && ::pipe(e) != 0) {
        ::close(o[0]);
        ::close(o[1]);
        return;
    }
    pid = ::fork();
    if (pid == 0) {
        // The limit is set between fork and exec, so it binds the child and the program it becomes
        // while the test process keeps its own.
        if (options.descriptors > 0) {
            const rlimit limit{static_cast<rlim_t>(options.descriptors), static_cast<rlim_t>(options.descriptors)};
            ::setrlimit(RLIMIT_NOFILE, &limit);
        }
        ::dup2(o[1], STDOUT_FILENO);
        ::dup2(options.mergeErrors ? o[1] : e[1], STDERR_FILENO);
        // The copies on descriptors 1 and 2 stay open. The originals would otherwise be inherited
        // by the program and use up part of its descriptor limit. With merged errors, e holds -1
        // twice and is skipped.
        for (int fd : {o[0], o[1], e[0], e[1]})
            if (fd >= 0) ::close(fd);
        // putenv stores the pointer itself, so the strings must live until exec; options is the
        // child's own copy and does.
        for (std::string& entry : options.environment) ::putenv(entry.data());
        std::vector<char*> args;
        for (std::string& a : argv) args.push_back(a.data());
        // execvp finds the end of the arguments by this null pointer. It returns only on failure,
        // and the child then ends with status 127 without running the exit handlers it inherited
        // from the test.
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(o[1]);
    // The parent's write end is closed just before this. While it stayed open, reading would never
    // reach end of file, even after the child had ended.
    out = o[0];
    if (!options.mergeErrors) {
        ::close(e[1]);
        // Errors reads until nothing is left, so this end must not block. The output end can stay
        // blocking because Line polls before it reads.
        err = e[0];
        ::fcntl(err, F_SETFL, ::fcntl(err, F_GETFL) | O_NONBLOCK);
    }
}

// A child already collected by Wait is left alone, since its pid may by then belong to another
// process. Otherwise the waitpid after the kill keeps a zombie from remaining.
TestProcess::~TestProcess() {
    if (pid > 0 && !exited) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    if (out >= 0) ::close(out);
    if (err >= 0) ::close(err);
}

std::optional<std::string> TestProcess::Line(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // The buffer is searched before the clock is checked, so a complete line already received
        // is returned even with a time-out of zero. One read may bring several lines, and later
        // calls take them from here.
        std::size_t newline = pending.find('\n');
        if (newline != std::string::npos) {
            std::string line = pending.substr(0, newline);
            pending.erase(0, newline + 1);
            lines.push_back(line);
            return line;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || out < 0) return std::nullopt;
        pollfd p{out, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
        char buffer[4096];
        ssize_t n = ::read(out, buffer, sizeof buffer);
        // At end of file, text after the last line feed stays in the buffer and is not returned as
        // a line.
        if (n <= 0) return std::nullopt;
        pending.append(buffer, static_cast<std::size_t>(n));
    }
}

bool TestProcess::WaitFor(const std::string& fragment, std::chrono::milliseconds timeout) {
    // A fragment seen earlier succeeds at once, so waiting for a second occurrence of the same
    // text needs Count or a more specific fragment.
    for (const std::string& line : lines)
        if (line.find(fragment) != std::string::npos) return true;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        // The time left is worked out anew for each line, so a stream of lines without the
        // fragment cannot extend the wait.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        auto line = Line(left);
        if (!line) return false;
        if (line->find(fragment) != std::string::npos) return true;
    }
    return false;
}

int TestProcess::Count(const std::string& fragment) const {
    int count = 0;
    for (const std::string& line : lines) count += line.find(fragment) != std::string::npos;
    return count;
}

void TestProcess::Drain(std::chrono::milliseconds time) {
    const auto until = std::chrono::steady_clock::now() + time;
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        // Line returns nothing at end of file too, so draining a child that has closed its output
        // ends early.
        if (left.count() <= 0 || !Line(left)) return;
    }
}

std::string TestProcess::Errors() {
    char buffer[4096];
    // The cap of 1000 reads of 4096 bytes, about 4 MB a call, keeps a child that writes without
    // pause from holding the caller here. Text gathered by earlier calls is kept, so the result
    // grows from call to call.
    for (int i = 0; i < 1000 && err >= 0; ++i) {
        ssize_t n = ::read(err, buffer, sizeof buffer);
        if (n <= 0) break;
        errors.append(buffer, static_cast<std::size_t>(n));
    }
    return errors;
}

void TestProcess::Signal(int signal) {
    if (pid > 0 && !exited) ::kill(pid, signal);
}

int TestProcess::Stop(int signal, std::chrono::milliseconds timeout) {
    Signal(signal);
    return Wait(timeout);
}

int TestProcess::Wait(std::chrono::milliseconds timeout) {
    if (pid <= 0) return -1;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            // Once collected, the pid is no longer ours, and this flag stops Signal and the
            // destructor from using it.
            exited = true;
            // A child killed by SIGKILL, signal 9, gives 128 + 9 = 137.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        // Keep the pipes drained so that a chatty child never blocks on them.
        Errors();
        std::this_thread::sleep_for(10ms);
    }
    return -1;
}

std::vector<std::string> ServerArgs(std::vector<std::string> extra) {
    // Port 0 asks for a free port, so the actual numbers have to be taken from the start line with
    // ReadStartLine.
    std::vector<std::string> args = {KESTRUNE_SERVER_BINARY, "--port", "0", "--web-port", "0", "--threads", "2"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

std::optional<StartLine> ReadStartLine(TestProcess& server) {
    auto first = server.Line();
    if (!first) return std::nullopt;
    StartLine ports;
    std::smatch m;
    // The class includes the space, so the capture may end in one: "match ports 4001 4002 web"
    // yields "4001 4002 ". The loop below skips empty pieces, leaving 4001 and 4002.
    if (std::regex_search(*first, m, std::regex(R"(match ports ([0-9 ]+))"))) {
        std::string list = m[1];
        std::size_t start = 0;
        while (start < list.size()) {
            std::size_t end = list.find(' ', start);
            if (end == std::string::npos) end = list.size();
            if (end > start) ports.matches.push_back(std::stoi(list.substr(start, end - start)));
            start = end + 1;
        }
    }
    if (std::regex_search(*first, m, std::regex(R"(web port ([0-9]+))"))) ports.web = std::stoi(m[1]);
    if (std::regex_search(*first, m, std::regex(R"(admin port ([0-9]+))"))) ports.admin = std::stoi(m[1]);
    // An admin port alone does not make a valid start line.
    if (ports.matches.empty() && ports.web < 0) return std::nullopt;
    return ports;
}

int FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    // The port in the zeroed address is 0, so bind lets the kernel choose and getsockname tells
    // which port it chose. A failure of either leaves the result at 0.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

namespace {

bool RedisAnswers(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<unsigned short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, "PING\r\n", 6, MSG_NOSIGNAL) == 6) {
        pollfd p{fd, POLLIN, 0};
        char reply[16] = {};
        // One byte of the zeroed array is left unread, so the reply is always terminated when it
        // becomes a string.
        ok = ::poll(&p, 1, 500) == 1 && ::recv(fd, reply, sizeof reply - 1, 0) > 0 && std::string(reply) == "+PONG\r\n";
    }
    ::close(fd);
    return ok;
}

std::string RedisServerBinary() {
    for (const char* candidate : {"/usr/bin/redis-server", "/usr/local/bin/redis-server"})
        if (std::filesystem::exists(candidate)) return candidate;
    return {};
}

}  // namespace

// The chosen port is kept for the object's lifetime, so Url stays valid across Kill and Restart.
TestRedis::TestRedis(int port) : port(port > 0 ? port : FreePort()) { Launch(); }

bool TestRedis::Launch() {
    up = false;
    std::string binary = RedisServerBinary();
    if (binary.empty() || port <= 0) return false;
    // Emplacing destroys a process still held, which kills it. Staying in the foreground keeps
    // Redis the direct child, so the signal sent by Kill reaches the server itself.
    process.emplace(std::vector<std::string>{binary, "--port", std::to_string(port), "--bind", "127.0.0.1", "--save",
                                             "", "--appendonly", "no", "--daemonize", "no", "--dir",
                                             std::filesystem::temp_directory_path().string()});
    // Redis accepts connections some time after it starts, so it is asked up to 100 times with 50
    // ms between, about 5 s of sleeping in all.
    for (int i = 0; i < 100 && !up; ++i) {
        up = RedisAnswers(port);
        if (!up) std::this_thread::sleep_for(50ms);
    }
    return up;
}

void TestRedis::Kill() {
    // Stop also waits for the end of the process, so the old server has normally released the port
    // before Restart binds it again.
    if (process) process->Stop(SIGKILL, 5s);
    process.reset();
    up = false;
}

bool TestRedis::Restart() {
    Kill();
    return Launch();
}

namespace {

// Metric names may contain colons, label names may not.
const std::regex metricName(R"([a-zA-Z_:][a-zA-Z0-9_:]*)");
const std::regex labelName(R"([a-zA-Z_][a-zA-Z0-9_]*)");

bool ParseValue(const std::string& text, double& value) {
    if (text == "+Inf" || text == "Inf") return value = INFINITY, true;
    if (text == "-Inf") return value = -INFINITY, true;
    if (text == "NaN") return value = NAN, true;
    try {
        std::size_t used = 0;
        value = std::stod(text, &used);
        // stod stops at the first character it cannot use: "12abc" uses 2 of 5 characters and is
        // refused. Text without a number, or out of range, throws and is refused below.
        return used == text.size();
    } catch (const std::exception&) {
        return false;
    }
}

// Reads `{a="x",b="y"}` from `at`; false on any deviation from the grammar.
bool ParseLabels(const std::string& line, std::size_t& at, std::map<std::string, std::string>& labels) {
    // On entry `at` must stand on the opening brace; on success it is left just after the closing
    // one, where the caller expects the space before the value.
    ++at;  // '{'
    while (at < line.size() && line[at] != '}') {
        std::size_t eq = line.find('=', at);
        if (eq == std::string::npos) return false;
        std::string name = line.substr(at, eq - at);
        if (!std::regex_match(name, labelName) || labels.contains(name)) return false;
        at = eq + 1;
        if (at >= line.size() || line[at] != '"') return false;
        ++at;
        std::string value;
        while (at < line.size() && line[at] != '"') {
            if (line[at] == '\\') {
                if (at + 1 >= line.size()) return false;
                char next = line[at + 1];
                if (next != '\\' && next != '"' && next != 'n') return false;
                value.push_back(next);
                // Both characters of an escape are passed together, so an escaped quote does not
                // end the value.
                at += 2;
            } else {
                value.push_back(line[at++]);
            }
        }
        if (at >= line.size()) return false;
        ++at;  // closing quote
        labels[name] = value;
        // A comma directly before the closing brace is accepted.
        if (at < line.size() && line[at] == ',') ++at;
    }
    if (at >= line.size()) return false;
    ++at;  // '}'
    return true;
}

}  // namespace

// Goes through the text once, checking each line against what earlier lines declared, then checks
// the histograms as wholes. Most problems do not stop the scan, so one call can report many.
std::vector<std::string> ExpositionProblems(const std::string& text) {
    std::vector<std::string> problems;
    if (text.empty() || text.back() != '\n') problems.push_back("does not end with a line feed");
    std::map<std::string, std::string> types;  // family -> type
    // `finished` holds families whose run of samples has ended, and `series` the name and labels
    // of samples already seen.
    std::set<std::string> helped, finished, series;
    std::string current;  // family whose samples are being read
    struct Histogram {
        std::vector<std::pair<double, double>> buckets;
        // Optional, so that a missing sample can be told from one with the value 0.
        std::optional<double> count, sum;
    };
    std::map<std::string, Histogram> histograms;
    std::size_t start = 0;
    int number = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        std::string where = "line " + std::to_string(number) + ": ";
        if (line.empty()) continue;
        if (line[0] == '#') {
            std::smatch m;
            // Other comment lines do not match and are ignored, as the format allows.
            if (std::regex_match(line, m, std::regex(R"(# (HELP|TYPE) (\S+)(?: (.*))?)"))) {
                std::string family = m[2];
                if (!std::regex_match(family, metricName)) problems.push_back(where + "bad name " + family);
                if (m[1] == "TYPE") {
                    static const std::set<std::string> kinds = {"counter", "gauge", "histogram", "summary", "untyped"};
                    if (!kinds.contains(m[3])) problems.push_back(where + "bad type " + m[3].str());
                    if (types.contains(family)) problems.push_back(where + "second TYPE for " + family);
                    // A type must be known before its samples, because it decides how their names
                    // are read further down.
                    if (finished.contains(family) || current == family)
                        problems.push_back(where + "TYPE after samples of " + family);
                    types[family] = m[3];
                } else {
                    if (helped.contains(family)) problems.push_back(where + "second HELP for " + family);
                    helped.insert(family);
                }
            }
            continue;
        }
        std::size_t at = 0;
        while (at < line.size() && line[at] != '{' && line[at] != ' ') ++at;
        std::string name = line.substr(0, at);
        if (!std::regex_match(name, metricName)) {
            problems.push_back(where + "bad sample name");
            continue;
        }
        std::map<std::string, std::string> labels;
        if (at < line.size() && line[at] == '{' && !ParseLabels(line, at, labels)) {
            problems.push_back(where + "bad labels");
            continue;
        }
        if (at >= line.size() || line[at] != ' ') {
            problems.push_back(where + "no value");
            continue;
        }
        std::string rest = line.substr(at + 1);
        // A timestamp may follow the value: from "5 1000" only "5" is taken, and the rest is not
        // checked.
        std::string valueText = rest.substr(0, rest.find(' '));
        double value = 0;
        if (!ParseValue(valueText, value)) problems.push_back(where + "bad value " + valueText);
        // The family of a histogram's _bucket, _sum and _count samples is the histogram's.
        std::string family = name;
        for (const char* suffix : {"_bucket", "_sum", "_count"}) {
            std::string s = suffix;
            if (name.size() > s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0) {
                // With latency declared a histogram, latency_bucket belongs to latency. A gauge
                // named jobs_count keeps its full name unless jobs is itself a histogram.
                std::string base = name.substr(0, name.size() - s.size());
                if (types.contains(base) && types[base] == "histogram") family = base;
            }
        }
        if (!types.contains(family)) problems.push_back(where + "sample of " + family + " without TYPE");
        // A change of family closes the previous one. For samples of a, b, a, the third finds a
        // already finished and is reported.
        if (family != current) {
            if (finished.contains(family)) problems.push_back(where + "samples of " + family + " not together");
            if (!current.empty()) finished.insert(current);
            current = family;
        }
        std::string key = name + "{";
        // The map sorts labels by name, so x{b="2",a="1"} and x{a="1",b="2"} both become
        // "x{a=1,b=2," and count as the same series.
        for (const auto& [k, v] : labels) key += k + "=" + v + ",";
        if (!series.insert(key).second) problems.push_back(where + "repeated series " + key);
        // Indexing adds an empty type for an undeclared family, so its missing TYPE is reported at
        // the first sample only.
        if (types[family] == "histogram") {
            Histogram& h = histograms[family];
            if (name == family + "_bucket") {
                double le = 0;
                if (!labels.contains("le") || !ParseValue(labels["le"], le))
                    problems.push_back(where + "bucket without le");
                else
                    h.buckets.emplace_back(le, value);
            } else if (name == family + "_sum") {
                h.sum = value;
            } else if (name == family + "_count") {
                h.count = value;
            } else {
                problems.push_back(where + "histogram sample " + name);
            }
        }
        if (types[family] == "counter" && value < 0) problems.push_back(where + "negative counter");
    }
    for (const auto& [family, h] : histograms) {
        if (!h.sum || !h.count) problems.push_back(family + ": no _sum or _count");
        if (h.buckets.empty() || !std::isinf(h.buckets.back().first)) {
            problems.push_back(family + ": no +Inf bucket last");
            // The checks below need a last bucket, which an empty list does not have.
            continue;
        }
        // Bounds must rise strictly, while counts may stay equal: 0.1 with 3, 1 with 5 and +Inf
        // with 5 pass, and _count must then be 5.
        for (std::size_t i = 1; i < h.buckets.size(); ++i)
            if (h.buckets[i].first <= h.buckets[i - 1].first || h.buckets[i].second < h.buckets[i - 1].second)
                problems.push_back(family + ": buckets not increasing and cumulative");
        if (h.count && *h.count != h.buckets.back().second) problems.push_back(family + ": +Inf bucket is not _count");
    }
    return problems;
}

std::optional<double> SampleValue(const std::string& text, const std::string& series) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // The space after the series keeps "up" from matching "up_total 3". Labels are compared as
        // text, so their order must be that of the exposition.
        if (line.size() > series.size() && line.compare(0, series.size(), series) == 0 && line[series.size()] == ' ') {
            double value = 0;
            std::string rest = line.substr(series.size() + 1);
            if (ParseValue(rest.substr(0, rest.find(' ')), value)) return value;
        }
    }
    return std::nullopt;
}

}  // namespace kestrune::server::test
