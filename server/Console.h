#pragma once

#include <string>
#include <string_view>

// The server's log: one line at a time, from any thread, each with its UTC time and level.
// Debug and info lines go to standard output, warnings and errors to standard error; with a log
// file every line goes there and only warnings and errors stay on the terminal.
namespace kestrune::server {

enum class LogLevel { Debug, Info, Warning, Error };

struct LogSettings {
    std::string file;   // empty: the terminal only
    bool json = false;  // one JSON object a line, for log shippers
    LogLevel level = LogLevel::Info;
};

// False with `error` when the log file cannot be opened; the terminal log stays as it was.
bool SetUpConsole(const LogSettings& settings, std::string& error);
bool ParseLogLevel(std::string_view name, LogLevel& level);

void ConsoleLine(std::string_view line, LogLevel level = LogLevel::Info);
inline void ConsoleWarning(std::string_view line) { ConsoleLine(line, LogLevel::Warning); }
inline void ConsoleError(std::string_view line) { ConsoleLine(line, LogLevel::Error); }
// A line that tools read from standard output (the ports at start): there whatever the log file.
void ConsoleAnnounce(std::string_view line);

}  // namespace kestrune::server
