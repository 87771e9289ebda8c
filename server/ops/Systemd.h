#pragma once

#include <chrono>

// systemd's notify protocol (Type=notify): all of it does nothing outside systemd.
namespace kestrune::server {

void NotifyReady();
void NotifyStopping();
void NotifyWatchdog();
// Half the watchdog period systemd asked for, or zero when it asked for none.
std::chrono::milliseconds WatchdogInterval();

}  // namespace kestrune::server
