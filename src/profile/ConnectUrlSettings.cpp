// The URLs from the settings store; apart from ConnectUrl.cpp so the fuzzers build without the store.
#include "src/profile/ConnectUrl.h"
#include "src/profile/MyPlayerPrefs.h"

namespace kestrune {

namespace {

std::string SettingOrDefault(const char* key) {
    std::string value = MyPlayerPrefs::GetString(key);
    return value.empty() ? std::string(defaultServiceHost) : value;
}

}  // namespace

// The "ip" setting is read only for a remote server, so a local URL is built whatever that setting
// holds.
WireResult<std::string> ConnectUrlFromSettings(bool localNetworking) {
    const std::string name = MyPlayerPrefs::GetString("playerName");
    const int alliance = MyPlayerPrefs::GetInt("alliance");
    if (localNetworking) return BuildLocalConnectUrl(name, alliance);
    return BuildConnectUrl(MyPlayerPrefs::GetString("ip"), name, alliance);
}

// Any region outside 0 to 2 becomes 0, which also keeps the array index in range.
std::string ServerListHostSetting(int region) {
    if (region < 0 || region > 2) region = 0;
    return SettingOrDefault(serverListHostKeys[region]);
}

// Falls back in two steps: region 0's host, then the built-in default when that is empty too.
std::string WebHostSetting() {
    const std::string value = MyPlayerPrefs::GetString(webHostKey);
    return value.empty() ? ServerListHostSetting(0) : value;
}

}  // namespace kestrune
