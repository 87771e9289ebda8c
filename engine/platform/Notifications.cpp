/*
 * Stores planned reminders as a JSON array in one file, which is read afresh for each query and
 * rewritten whole for each change. Only the channels and the clock live in memory. Changes start
 * from the pending list, so every successful save also drops reminders whose time has passed.
 */
#include "engine/platform/Notifications.h"

#include <chrono>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/log/Log.h"
#include "engine/platform/Platform.h"

namespace engine {

namespace {

// Bounds both reading and planning: with 64 reminders pending, a 65th is refused.
constexpr std::size_t maxStored = 64;

std::string TimeText(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm parts{};
    // Gives UTC whatever the local time zone: 0 becomes "1970-01-01 00:00:00 UTC".
    gmtime_r(&t, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts);
    return text;
}

std::string StringOf(const nlohmann::json& entry, const char* key) {
    auto it = entry.find(key);
    // A missing or wrongly typed text reads as empty and does not count as damage; only the
    // delivery time is essential.
    return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::vector<LocalNotification> ReadAll() {
    std::vector<LocalNotification> out;
    std::ifstream file(NotificationManager::FilePath(), std::ios::binary);
    if (!file) return out;
    std::stringstream text;
    text << file.rdbuf();
    // A damaged file reads as no reminders at all, never as half of them.
    const nlohmann::json root = nlohmann::json::parse(text.str(), nullptr, false);
    // A failed parse yields a discarded value, which is not an array, so it ends here as well.
    if (!root.is_array()) return out;
    for (const nlohmann::json& entry : root) {
        // Entries past the limit are not looked at, and the next save leaves them out.
        if (out.size() >= maxStored) break;
        if (!entry.is_object()) return {};
        auto time = entry.find("deliveryTime");
        // Returning an empty list drops the entries already read. A time of 1.5 or "100" is enough
        // to cause it.
        if (time == entry.end() || !time->is_number_integer()) return {};
        LocalNotification n;
        n.channel = StringOf(entry, "channel");
        n.title = StringOf(entry, "title");
        n.body = StringOf(entry, "body");
        n.deliveryTime = time->get<std::int64_t>();
        // The flag is not written to the file; being in it is what makes a reminder scheduled.
        n.scheduled = true;
        out.push_back(std::move(n));
    }
    return out;
}

}  // namespace

std::string NotificationManager::FilePath() { return Platform::dataPath() + "/reminders.json"; }

std::int64_t NotificationManager::Now() const {
    if (clock) return clock();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void NotificationManager::Initialize(std::vector<NotificationChannel> channelList) {
    channels = std::move(channelList);
}

std::vector<LocalNotification> NotificationManager::PendingNotifications() const {
    std::vector<LocalNotification> list = ReadAll();
    const std::int64_t now = Now();
    // A reminder due exactly now counts as delivered: at 100, one for 100 goes and one for 101
    // stays.
    std::erase_if(list, [now](const LocalNotification& n) { return n.deliveryTime <= now; });
    return list;
}

bool NotificationManager::SetDeliveryTime(std::size_t index, std::int64_t deliveryTime) {
    // The index counts pending reminders only, so it must come from a current list: once one falls
    // due, those after it move down by one.
    std::vector<LocalNotification> list = PendingNotifications();
    if (index >= list.size()) return false;
    list[index].deliveryTime = deliveryTime;
    if (!Save(list)) return false;
    Log::Write("reminder moved to " + TimeText(deliveryTime) + ": " + list[index].title);
    return true;
}

std::optional<LocalNotification> NotificationManager::CreateNotification() const {
    if (channels.empty()) return std::nullopt;
    LocalNotification n;
    n.channel = channels.front().id;
    return n;
}

bool NotificationManager::ScheduleNotification(LocalNotification notification) {
    std::vector<LocalNotification> list = PendingNotifications();
    // Reminders already past were left out of the list, so they take up no room.
    if (list.size() >= maxStored) return false;
    // The argument is a copy, so the caller's own object keeps its flag unchanged.
    notification.scheduled = true;
    list.push_back(notification);
    if (!Save(list)) return false;
    Log::Write("reminder planned for " + TimeText(notification.deliveryTime) + ": " + notification.title);
    return true;
}

bool NotificationManager::Save(const std::vector<LocalNotification>& list) const {
    nlohmann::json root = nlohmann::json::array();
    for (const LocalNotification& n : list)
        root.push_back(
            {{"channel", n.channel}, {"title", n.title}, {"body", n.body}, {"deliveryTime", n.deliveryTime}});
    if (!Platform::EnsureFolder(Platform::dataPath())) return false;
    // Opening empties the old file, so the list passed in has to be complete.
    std::ofstream file(FilePath(), std::ios::binary | std::ios::trunc);
    // The replace handler swaps invalid UTF-8 for a replacement character, where dump would
    // otherwise throw.
    file << root.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    // Closing flushes the buffer, so a full disk shows in the test below, as does a file that
    // failed to open.
    file.close();
    if (!file) {
        Log::Write("woe cannot write " + FilePath());
        return false;
    }
    return true;
}

}  // namespace engine
