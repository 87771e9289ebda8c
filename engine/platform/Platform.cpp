/*
 * Answers questions about folders, language, clipboard and web links from one shared state object,
 * where an override wins over the environment or SDL. Folder and language defaults follow the
 * environment as it is at the time of the call. URLs are checked before they reach either the
 * replacement opener or SDL. The shared state has no lock, so calls that change it must not
 * overlap with others.
 */
#include "engine/platform/Platform.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

namespace engine {
namespace {

// Unset and empty variables both give the fallback.
std::string EnvOr(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return (value && *value) ? std::string(value) : fallback;
}

std::string Home() { return EnvOr("HOME", "."); }

struct PlatformState {
    std::optional<std::string> persistent;
    std::optional<std::string> data;
    std::optional<std::string> cache;
    DeviceType device = DeviceType::Desktop;
    std::optional<SystemLanguage> language;
    std::string clipboard;
    std::function<bool(const std::string&)> urlOpener;
    // The default data folder and the variables it was built from, so the settings store, asked
    // several times a frame, does not build it again each time.
    bool defaultPersistentBuilt = false;
    std::string defaultPersistent, builtFromXdg, builtFromHome;
};

// Built on the first call, so it also works while other static objects are being constructed.
PlatformState& State() {
    static PlatformState state;
    return state;
}

// With HOME=/home/u and no XDG_DATA_HOME this gives /home/u/.local/share/kestrune.
std::string DefaultPersistent() { return EnvOr("XDG_DATA_HOME", Home() + "/.local/share") + "/kestrune"; }
std::string DefaultCache() { return EnvOr("XDG_CACHE_HOME", Home() + "/.cache") + "/kestrune"; }

}  // namespace

const std::string& Platform::persistentDataFolder() {
    PlatformState& s = State();
    if (s.persistent) return *s.persistent;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // A missing variable is compared as an empty one, which matches how EnvOr treats the two.
    const std::string_view xdgNow = xdg ? xdg : "", homeNow = home ? home : "";
    // The flag matters when both variables are unset: they would equal the initial empty strings,
    // and the unbuilt empty path would be returned.
    if (!s.defaultPersistentBuilt || xdgNow != s.builtFromXdg || homeNow != s.builtFromHome) {
        s.builtFromXdg = xdgNow;
        s.builtFromHome = homeNow;
        s.defaultPersistent = DefaultPersistent();
        s.defaultPersistentBuilt = true;
    }
    return s.defaultPersistent;
}

const std::string& Platform::dataFolder() {
    const PlatformState& s = State();
    // Without its own override this follows the persistent folder, including an override of that
    // one.
    if (s.data) return *s.data;
    return persistentDataFolder();
}

std::string Platform::persistentDataPath() { return persistentDataFolder(); }
std::string Platform::dataPath() { return dataFolder(); }

std::string Platform::temporaryCachePath() { return State().cache.value_or(DefaultCache()); }

void Platform::SetDataDir(const std::string& dir) { SetPaths(dir, dir, dir); }

// An empty string still counts as an override, because the optional then holds a value.
void Platform::SetPaths(const std::string& persistent, const std::string& data, const std::string& cache) {
    PlatformState& s = State();
    s.persistent = persistent;
    s.data = data;
    s.cache = cache;
}

bool Platform::EnsureFolder(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    // create_directories returns false for a folder that already exists, so the result comes from
    // looking at the path afterwards.
    return std::filesystem::is_directory(path, ec);
}

DeviceType Platform::deviceType() { return State().device; }
void Platform::SetDeviceType(DeviceType type) { State().device = type; }

SystemLanguage Platform::LanguageFromLocale(std::string_view locale) {
    std::string lower(locale);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // LANGUAGE may list several, colon-separated; the first one is preferred.
    if (auto colon = lower.find(':'); colon != std::string::npos) lower.resize(colon);
    // Only names starting with "zh" go on to the region and script tests below.
    if (lower.rfind("zh", 0) != 0)
        return (lower.rfind("en", 0) == 0 || lower.empty() || lower == "c" || lower == "posix")
                   ? SystemLanguage::English
                   : SystemLanguage::Other;
    // Traditional is tested first, so "zh-Hant-SG" is traditional although "sg" alone means
    // simplified. A plain "zh" matches neither test and stays Chinese.
    if (lower.find("tw") != std::string::npos || lower.find("hk") != std::string::npos ||
        lower.find("mo") != std::string::npos || lower.find("hant") != std::string::npos)
        return SystemLanguage::ChineseTraditional;
    if (lower.find("cn") != std::string::npos || lower.find("sg") != std::string::npos ||
        lower.find("hans") != std::string::npos)
        return SystemLanguage::ChineseSimplified;
    return SystemLanguage::Chinese;
}

SystemLanguage Platform::systemLanguage() {
    PlatformState& s = State();
    if (s.language) return *s.language;
    // The first variable that is not empty decides, even when its language is not known here:
    // LANGUAGE=de gives Other whatever LANG says.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return LanguageFromLocale(value);
    }
    return SystemLanguage::English;
}

void Platform::SetSystemLanguage(SystemLanguage language) { State().language = language; }

std::string Platform::GetClipboardText() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        char* text = SDL_GetClipboardText();
        // SDL hands over a buffer that the caller must free, so the text is copied first.
        std::string result = text ? text : "";
        SDL_free(text);
        return result;
    }
    return State().clipboard;
}

void Platform::SetClipboardText(const std::string& text) {
    // The own copy is kept in either case, so the text can still be read once SDL video is shut
    // down.
    State().clipboard = text;
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetClipboardText(text.c_str());
}

bool Platform::IsOpenableURL(std::string_view url) {
    std::string lower(url.substr(0, 8));
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

bool Platform::OpenURL(const std::string& url) {
    if (!IsOpenableURL(url)) return false;
    if (State().urlOpener) return State().urlOpener(url);
    // SDL_OpenURL returns 0 on success.
    return SDL_OpenURL(url.c_str()) == 0;
}

bool Platform::IsWebSiteURL(std::string_view url) {
    constexpr std::string_view scheme = "https://";
    if (url.size() <= scheme.size() || url.substr(0, scheme.size()) != scheme) return false;
    const std::string_view rest = url.substr(scheme.size());
    if (rest.front() == '/' || rest.front() == '@') return false;
    // Bytes from 0x80 up fail whether char is signed or not: they are either negative or above
    // 0x7f.
    return std::all_of(rest.begin(), rest.end(), [](char c) { return c > ' ' && c < 0x7f && c != '\\'; });
}

bool Platform::OpenWebSite(std::string_view url) {
    if (!IsWebSiteURL(url)) return false;
    // A string_view need not end in a null character, which SDL's C interface requires.
    const std::string text(url);
    if (State().urlOpener) return State().urlOpener(text);
    return SDL_OpenURL(text.c_str()) == 0;
}

void Platform::SetURLOpener(std::function<bool(const std::string&)> opener) { State().urlOpener = std::move(opener); }

// Also drops the clipboard text, the opener and the cached default folder. References from
// persistentDataFolder and dataFolder must not be used after this.
void Platform::Reset() { State() = PlatformState{}; }

}  // namespace engine
