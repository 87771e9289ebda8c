/*
 * Feeds argument lists to ParseLaunchOptions and checks the three parts of its result: the
 * optional options, the exit code and the message. Options are present only when the game should
 * start; otherwise the caller prints the message and leaves with the code, 0 for help and 2 for
 * bad input.
 */
#include "src/LaunchOptions.h"

#include <gtest/gtest.h>

using kestrune::ParseLaunchOptions;

TEST(LaunchOptions, ParsesQuickStartAndHeadlessOptions) {
    auto out = ParseLaunchOptions({"--headless", "--offline", "--bots", "3", "--alliance", "2", "--seconds", "5",
                                   "--seed", "7", "--data-dir", "/tmp/k", "--frame-time", "0.02"});
    ASSERT_TRUE(out.options);
    EXPECT_TRUE(out.options->headless);
    EXPECT_TRUE(out.options->offline);
    EXPECT_EQ(out.options->bots, 3);
    EXPECT_EQ(out.options->alliance, 2);
    // 5 is exact in binary and can be compared directly. 0.02 is not, hence the float comparison
    // for the frame time.
    EXPECT_EQ(out.options->seconds, 5.0);
    EXPECT_EQ(out.options->seed, 7u);
    EXPECT_EQ(out.options->dataDir, "/tmp/k");
    EXPECT_FLOAT_EQ(out.options->frameTime, 0.02f);
}

TEST(LaunchOptions, ParsesAJoin) {
    auto out = ParseLaunchOptions({"--headless", "--connect", "127.0.0.1:8000", "--name", "Ann", "--alliance", "2",
                                   "--web-host", "[::1]:9001", "--bot-player"});
    ASSERT_TRUE(out.options);
    // The address stays one "host:port" string; the parser does not split it.
    EXPECT_EQ(out.options->connect, "127.0.0.1:8000");
    EXPECT_EQ(out.options->name, "Ann");
    EXPECT_EQ(out.options->alliance, 2);
    // An IPv6 host keeps its brackets, which separate its own colons from the one before the port.
    EXPECT_EQ(out.options->webHost, "[::1]:9001");
    EXPECT_TRUE(out.options->botPlayer);
}

TEST(LaunchOptions, BadInputExitsWithUsageAndStatus2) {
    // Covers unknown options, missing, empty or malformed values, numbers out of range and options
    // that clash or need another. "nan" has its own entries because every ordered comparison with
    // NaN is false, so a check such as x < 0 does not catch it.
    const std::vector<std::vector<std::string>> bad = {
        {"--no-such-option"},
        {"--bots"},
        {"--bots", "many"},
        {"--bots", "99"},
        {"--seconds", "-1"},
        {"--at", "2"},  // needs --screenshot
        {"--offline", "--connect", "h:1"},
        {"--seconds", "nan"},
        {"--seconds", "inf"},
        {"--frame-time", "nan"},
        {"--frames", "0"},
        {"--data-dir", ""},
        {"--mode", "2"},
        {"--screenshot", "s.png", "--at", "-1"},
        {"--web-host", "h/x"},
        {"--web-host", "h:0"},
        {"--web-host", "user@h"},
        {"--web-host", ""},
    };
    for (const auto& args : bad) {
        SCOPED_TRACE(args.front());
        auto out = ParseLaunchOptions(args);
        EXPECT_FALSE(out.options);
        EXPECT_EQ(out.exitCode, 2);
        EXPECT_NE(out.message.find("--headless"), std::string::npos);  // the usage is printed
        // The reason comes first, in one line a player can read (no limits spelt out in 300 digits).
        const std::string reason = out.message.substr(0, out.message.find('\n'));
        // If the message had no line break, substr would take all of it, so a reason run together
        // with the usage text is measured as a whole.
        EXPECT_LT(reason.size(), 120u) << reason;
    }
}

TEST(LaunchOptions, HelpListsEveryOption) {
    auto out = ParseLaunchOptions({"--help"});
    // Help also comes back without options, so the exit code is what tells it from an error.
    EXPECT_FALSE(out.options);
    EXPECT_EQ(out.exitCode, 0);
    // A new option has to be added to this list by hand. The search is for substrings, which
    // leaves the layout of the help text free.
    for (const char* opt : {"--offline", "--bots",   "--map",        "--mode",     "--difficulty", "--alliance",
                            "--connect", "--name",   "--bot-player", "--handheld", "--headless",   "--frame-time",
                            "--seconds", "--seed",   "--data-dir",   "--log",      "--screenshot", "--at",
                            "--record",  "--replay", "--web-host",   "--classic"})
        EXPECT_NE(out.message.find(opt), std::string::npos) << opt;
    for (const char* name : {"Shipment", "Warehouse", "Town", "Desert", "Village", "TDM", "TDM (Hard)"})
        EXPECT_NE(out.message.find(name), std::string::npos) << name;
}
