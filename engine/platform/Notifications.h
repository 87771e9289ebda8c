#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct NotificationChannel {
    std::string id;
    std::string name;
    std::string description;
};

struct LocalNotification {
    std::string channel;
    std::string title;
    std::string body;
    std::int64_t deliveryTime = 0;  // seconds since the Unix epoch
    bool scheduled = false;
};

// The platform's scheduler of local reminders. A desktop computer has none, so this form keeps the
// planned reminders in a file of the data folder ("reminders.json") and writes a console line for
// each change; nothing pretends that a reminder will pop up.
class NotificationManager {
public:
    bool initialized() const { return !channels.empty(); }
    void Initialize(std::vector<NotificationChannel> channelList);
    // The reminders still to come, read from the file; those whose time has passed are gone, as a
    // delivered reminder is.
    std::vector<LocalNotification> PendingNotifications() const;
    // Moves a pending reminder (by its index in PendingNotifications) to a new time.
    bool SetDeliveryTime(std::size_t index, std::int64_t deliveryTime);
    // A fresh reminder on the first channel; nothing before Initialize.
    std::optional<LocalNotification> CreateNotification() const;
    bool ScheduleNotification(LocalNotification notification);

    // Seconds since the Unix epoch (the wall clock unless a test sets one).
    std::int64_t Now() const;
    std::function<std::int64_t()> clock;

    static std::string FilePath();

private:
    bool Save(const std::vector<LocalNotification>& list) const;
    std::vector<NotificationChannel> channels;
};

}  // namespace engine
