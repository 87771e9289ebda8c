/*
 * Keeps the process-wide pair of spdlog loggers, one for ordinary lines and one for announcements,
 * and routes them to the terminal and an optional file. The pair is built on first use with
 * default settings, so logging works before SetUpConsole is called; that call builds a complete
 * new pair and swaps it in under loggersMutex. Each logging call copies its logger pointer under
 * the same mutex and writes after releasing it.
 */
#include "server/Console.h"

#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/basic_file_sink.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>

namespace kestrune::server {

namespace {

// The terminal: debug and info on standard output, warnings and errors on standard error.
class TerminalSink final : public spdlog::sinks::base_sink<std::mutex> {
protected:
    // base_sink holds its mutex during this call. The line goes out in a single fwrite with its
    // explicit size, since the formatted buffer has no terminating null, and is flushed at once so
    // that a reader on a pipe sees it.
    void sink_it_(const spdlog::details::log_msg& msg) override {
        spdlog::memory_buf_t line;
        formatter_->format(msg, line);
        std::FILE* out = msg.level >= spdlog::level::warn ? stderr : stdout;
        std::fwrite(line.data(), 1, line.size(), out);
        std::fflush(out);
    }
    void flush_() override {
        std::fflush(stdout);
        std::fflush(stderr);
    }
};

// {"time":"2027-01-03T15:40:00.123Z","level":"info","msg":"..."}: text that is not UTF-8 is
// replaced rather than breaking the object.
class JsonFormatter final : public spdlog::formatter {
public:
    void format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) override {
        // A json object sorts its keys by name, so the line comes out as level, msg, time;
        // consumers must look fields up by key, not by position.
        nlohmann::json line;
        line["time"] = TimeText(msg.time);
        line["level"] = std::string(spdlog::level::to_string_view(msg.level).data(),
                                    spdlog::level::to_string_view(msg.level).size());
        line["msg"] = std::string(msg.payload.data(), msg.payload.size());
        std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        text.push_back('\n');
        dest.append(text.data(), text.data() + text.size());
    }
    std::unique_ptr<spdlog::formatter> clone() const override { return std::make_unique<JsonFormatter>(); }

private:
    static std::string TimeText(spdlog::log_clock::time_point time) {
        auto seconds = spdlog::log_clock::to_time_t(time);
        auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count() % 1000;
        std::tm utc{};
        // gmtime_r fills the local struct, where gmtime would share one static buffer between
        // threads.
        gmtime_r(&seconds, &utc);
        char text[64];
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                      utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
        return text;
    }
};

std::unique_ptr<spdlog::formatter> MakeFormatter(bool json) {
    if (json) return std::make_unique<JsonFormatter>();
    return std::make_unique<spdlog::pattern_formatter>("%Y-%m-%dT%H:%M:%S.%eZ %l %v", spdlog::pattern_time_type::utc);
}

struct Loggers {
    std::shared_ptr<spdlog::logger> main;
    std::shared_ptr<spdlog::logger> announce;
};

// Without a file both loggers share one terminal sink. With a file, that sink is raised to
// warnings and the file sink is added to both loggers. Each sink gets a formatter of its own,
// because set_formatter takes ownership.
Loggers Make(const LogSettings& settings, std::shared_ptr<spdlog::sinks::sink> file) {
    auto terminal = std::make_shared<TerminalSink>();
    terminal->set_formatter(MakeFormatter(settings.json));
    Loggers made;
    made.main = std::make_shared<spdlog::logger>("kestrune-server", terminal);
    made.announce = std::make_shared<spdlog::logger>("announce", terminal);
    if (file) {
        file->set_formatter(MakeFormatter(settings.json));
        // The terminal keeps only what needs attention; the file has everything.
        terminal->set_level(spdlog::level::warn);
        made.main->sinks().push_back(file);
        // Announcements are logged at info, which the main terminal sink now drops, so they need a
        // second terminal sink whose level is not raised.
        auto stdoutOnly = std::make_shared<TerminalSink>();
        stdoutOnly->set_formatter(MakeFormatter(settings.json));
        made.announce->sinks() = {stdoutOnly, file};
    }
    // LogLevel counts from Debug = 0 while spdlog has trace at 0 and debug at 1, hence the + 1:
    // Warning is 2 here and 3 there. Reordering LogLevel would break this cast.
    for (auto* logger : {&made.main, &made.announce}) {
        (*logger)->set_level(static_cast<spdlog::level::level_enum>(static_cast<int>(settings.level) + 1));
        (*logger)->flush_on(spdlog::level::debug);
    }
    return made;
}

// Guards the pair returned by Current(): hold it for every read or replacement, since SetUpConsole
// assigns over the same object.
std::mutex loggersMutex;
Loggers& Current() {
    static Loggers loggers = Make(LogSettings{}, nullptr);
    return loggers;
}

spdlog::level::level_enum ToSpd(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return spdlog::level::debug;
        case LogLevel::Info:
            return spdlog::level::info;
        case LogLevel::Warning:
            return spdlog::level::warn;
        case LogLevel::Error:
            return spdlog::level::err;
    }
    return spdlog::level::info;
}

}  // namespace

bool SetUpConsole(const LogSettings& settings, std::string& error) {
    std::shared_ptr<spdlog::sinks::sink> file;
    if (!settings.file.empty()) {
        try {
            // The false means append, so a restart keeps the earlier log. A failure returns before
            // Current() is touched.
            file = std::make_shared<spdlog::sinks::basic_file_sink_mt>(settings.file, false);
        } catch (const spdlog::spdlog_ex& failure) {
            error = "cannot open log file " + settings.file + ": " + failure.what();
            return false;
        }
    }
    Loggers made = Make(settings, std::move(file));
    std::lock_guard lock(loggersMutex);
    Current() = std::move(made);
    return true;
}

bool ParseLogLevel(std::string_view name, LogLevel& level) {
    static constexpr std::pair<std::string_view, LogLevel> names[] = {{"debug", LogLevel::Debug},
                                                                      {"info", LogLevel::Info},
                                                                      {"warning", LogLevel::Warning},
                                                                      {"error", LogLevel::Error}};
    // The match is exact and case-sensitive; an unknown name leaves level as it was.
    for (const auto& [text, value] : names)
        if (text == name) {
            level = value;
            return true;
        }
    return false;
}

void ConsoleLine(std::string_view line, LogLevel level) {
    // The copied pointer keeps the logger alive if SetUpConsole swaps the pair meanwhile, and lets
    // the slow write happen outside the lock.
    std::shared_ptr<spdlog::logger> logger;
    {
        std::lock_guard lock(loggersMutex);
        logger = Current().main;
    }
    // Passing a string view rather than a format string means braces in the line are printed as
    // they are.
    logger->log(ToSpd(level), spdlog::string_view_t(line.data(), line.size()));
}

void ConsoleAnnounce(std::string_view line) {
    std::shared_ptr<spdlog::logger> logger;
    {
        std::lock_guard lock(loggersMutex);
        logger = Current().announce;
    }
    logger->log(spdlog::level::info, spdlog::string_view_t(line.data(), line.size()));
}

}  // namespace kestrune::server
