#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class DeviceType { Desktop, Handheld };

enum class SystemLanguage { English, Chinese, ChineseSimplified, ChineseTraditional, Other };

// What the game may ask of the machine it runs on. Values are read from the environment once and
// can be overridden (command-line options, tests).
class Platform {
public:
    // The per-user writable folder (XDG: $XDG_DATA_HOME/kestrune, default ~/.local/share/kestrune).
    static std::string persistentDataPath();
    // The application's own data folder. An installed game's folder is read-only on Linux, so on
    // desktop this is a per-user folder too: the persistent folder unless overridden separately.
    static std::string dataPath();
    // The same two without a copy; valid until the next call that changes the folders.
    static const std::string& persistentDataFolder();
    static const std::string& dataFolder();
    // $XDG_CACHE_HOME/kestrune, default ~/.cache/kestrune.
    static std::string temporaryCachePath();

    // --data-dir: all three folders become DIR.
    static void SetDataDir(const std::string& dir);
    // Tests can tell the folders apart.
    static void SetPaths(const std::string& persistent, const std::string& data, const std::string& cache);
    // Creates the folder and its parents when missing; false when that fails.
    static bool EnsureFolder(const std::string& path);

    static DeviceType deviceType();
    static void SetDeviceType(DeviceType type);
    static bool isEditor() { return false; }

    // From LANGUAGE, LC_ALL, LC_MESSAGES or LANG (zh_CN → simplified, zh_TW/zh_HK → traditional).
    static SystemLanguage systemLanguage();
    static void SetSystemLanguage(SystemLanguage language);
    static SystemLanguage LanguageFromLocale(std::string_view locale);

    // The system clipboard when a window exists, an in-process one otherwise.
    static std::string GetClipboardText();
    static void SetClipboardText(const std::string& text);

    // Opens http and https URLs with the system's opener; every other scheme is refused (false).
    static bool OpenURL(const std::string& url);
    static bool IsOpenableURL(std::string_view url);
    // The game's own web pages: only an https URL of printable characters without spaces, so a value
    // that is not ours cannot reach another scheme or smuggle arguments to the opener.
    static bool OpenWebSite(std::string_view url);
    static bool IsWebSiteURL(std::string_view url);
    // Tests replace the system opener so nothing is launched.
    static void SetURLOpener(std::function<bool(const std::string&)> opener);

    // Restores everything read from the environment (tests).
    static void Reset();
};

}  // namespace engine
