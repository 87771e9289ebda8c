/*
 * Checks how locale names, environment variables and URLs turn into platform answers, and how many
 * frames the run loop makes without a window. The Platform and Application calls are static, so
 * their state outlives a test: each test that sets a folder, an opener, the clipboard or a quit
 * request ends with a reset. The URL tests swap in an opener that records what reaches it, so no
 * browser starts.
 */
#include "engine/platform/Platform.h"
#include "engine/platform/Runner.h"
#include "engine/scene/World.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace engine;

TEST(Platform, LanguageFromLocale) {
    struct Case {
        const char* locale;
        SystemLanguage expected;
    } cases[] = {
        {"zh_CN.UTF-8", SystemLanguage::ChineseSimplified},
        {"zh_SG", SystemLanguage::ChineseSimplified},
        {"zh_TW.UTF-8", SystemLanguage::ChineseTraditional},
        {"zh_HK", SystemLanguage::ChineseTraditional},
        {"zh-Hant", SystemLanguage::ChineseTraditional},
        {"zh", SystemLanguage::Chinese},
        {"en_US.UTF-8", SystemLanguage::English},
        {"C", SystemLanguage::English},
        {"de_DE.UTF-8", SystemLanguage::Other},
        {"zh_CN:en_US", SystemLanguage::ChineseSimplified},
    };
    for (const Case& c : cases) EXPECT_EQ(Platform::LanguageFromLocale(c.locale), c.expected) << c.locale;
}

TEST(Platform, DataFoldersFollowXdgAndDataDirOverride) {
    Platform::Reset();
    setenv("XDG_DATA_HOME", "/tmp/xdg-data", 1);
    setenv("XDG_CACHE_HOME", "/tmp/xdg-cache", 1);
    EXPECT_EQ(Platform::persistentDataPath(), "/tmp/xdg-data/kestrune");
    EXPECT_EQ(Platform::temporaryCachePath(), "/tmp/xdg-cache/kestrune");
    // Without XDG_DATA_HOME the path is built from HOME plus .local/share.
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(Platform::persistentDataPath(), "/home/someone/.local/share/kestrune");
    // The override wins over XDG_CACHE_HOME, which is still set here, and is used as it stands,
    // with no application folder appended.
    Platform::SetDataDir("/tmp/run");
    EXPECT_EQ(Platform::persistentDataPath(), "/tmp/run");
    EXPECT_EQ(Platform::dataPath(), "/tmp/run");
    EXPECT_EQ(Platform::temporaryCachePath(), "/tmp/run");
    Platform::Reset();
}

TEST(Platform, OnlyHttpAndHttpsUrlsAreOpened) {
    std::vector<std::string> opened;
    Platform::SetURLOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    for (const char* ok : {"http://example.org", "HTTPS://example.org/a?b"}) EXPECT_TRUE(Platform::OpenURL(ok)) << ok;
    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "ftp://x", "", "httpx://a", "/bin/sh"})
        EXPECT_FALSE(Platform::OpenURL(bad)) << bad;
    // Two entries for two accepted URLs: a refused one must not reach the opener at all, beyond
    // OpenURL returning false.
    EXPECT_EQ(opened.size(), 2u);
    Platform::Reset();
}

TEST(Platform, TheWebSiteOpenerTakesOnlyPlainHttpsUrls) {
    std::vector<std::string> opened;
    Platform::SetURLOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    EXPECT_TRUE(Platform::OpenWebSite("https://kestrune.example/"));
    // Stricter than OpenURL: even an upper-case scheme is refused, as are a missing host, blanks,
    // line breaks, "@", backslashes and bytes outside ASCII.
    for (const char* bad :
         {"http://kestrune.example/", "HTTPS://kestrune.example/", "https://", "https:///etc", "https://a b",
          "https://a\nb", "https://@evil", "https://a\\b", "file:///x", "https://ex\xc3\xa4mple"})
        EXPECT_FALSE(Platform::OpenWebSite(bad)) << bad;
    EXPECT_EQ(opened, std::vector<std::string>{"https://kestrune.example/"});
    Platform::Reset();
}

TEST(Platform, ClipboardWithoutWindowStaysInProcess) {
    Platform::SetClipboardText("你好 player");
    EXPECT_EQ(Platform::GetClipboardText(), "你好 player");
    Platform::Reset();
}

TEST(Runner, HeadlessLoopStopsAfterGameSeconds) {
    World world;
    FixedFrameDriver driver(0.02f);
    RunLimits limits;
    limits.seconds = 1.0;
    // 1.0 / 0.02 gives 50 frames. As a float, 0.02 is slightly below 0.02, so the sum may end a
    // hair under 1; the count must still be 50, not 51.
    EXPECT_EQ(RunLoop(world, driver, limits), 50);
    EXPECT_NEAR(world.time().time, 1.0, 1e-5);
}

TEST(Runner, QuitEndsTheRunAfterTheCurrentFrame) {
    struct Quitter : Component {
        int frames = 0;
        void Update() override {
            if (++frames == 3) Application::Quit();
        }
    };
    World world;
    Quitter* q = world.CreateObject("q")->AddComponent<Quitter>();
    FixedFrameDriver driver(0.02f);
    // The default limits do not end the run before frame 3, so the count comes from Quit, and the
    // frame that called it is counted.
    EXPECT_EQ(RunLoop(world, driver, RunLimits{}), 3);
    EXPECT_EQ(q->frames, 3);
    // The quit request is static and would otherwise still stand when another test runs a loop.
    Application::ResetQuit();
}
