/*
 * Reports the service's state to systemd and works out how often the watchdog message is due.
 */
#include "server/ops/Systemd.h"

#include <systemd/sd-daemon.h>

namespace kestrune::server {

void NotifyReady() { ::sd_notify(0, "READY=1\nSTATUS=serving"); }
void NotifyStopping() { ::sd_notify(0, "STOPPING=1\nSTATUS=draining"); }
void NotifyWatchdog() { ::sd_notify(0, "WATCHDOG=1"); }

std::chrono::milliseconds WatchdogInterval() {
    uint64_t usec = 0;
    if (::sd_watchdog_enabled(0, &usec) <= 0 || usec == 0) return std::chrono::milliseconds(0);
    // Microseconds to half as many milliseconds: 30000000 / 2000 is 15000, half of 30 s.
    return std::chrono::milliseconds(usec / 2000);
}

}  // namespace kestrune::server
