/*
 * Feeds one table of texts to StripControls, EscapeControls and HasControls, then sends a forged
 * line through Log::Write to show that the stored log line is escaped too.
 */
#include "engine/log/ControlText.h"

#include <gtest/gtest.h>

#include "engine/log/Log.h"

using namespace engine;

// What a hostile peer may put in a name or a feed line: drawn without it, logged with it escaped.
TEST(ControlText, ControlsAndBidiOverridesAreStrippedForDrawingAndEscapedForTheLog) {
    struct Case {
        const char* what;
        // A std::string because some rows contain NUL: their explicit length (6 for a, NUL, b,
        // BEL, c, backspace) keeps the bytes that follow it.
        std::string text;
        std::string drawn;
        std::string logged;
    } cases[] = {
        {"plain and Chinese", "Ann 安", "Ann 安", "Ann 安"},
        {"NUL, BEL, backspace",
         std::string("a\0b\x07"
                     "c\x08",
                     6),
         "abc", "a\\x00b\\x07c\\x08"},
        {"an ESC sequence", "\x1b[31mred", "[31mred", "\\x1B[31mred"},
        {"a forged line", "Bob\nconnection lost", "Bobconnection lost", "Bob\\x0Aconnection lost"},
        {"DEL and C1", "x\x7fy\xc2\x9bz", "xyz", "x\\x7Fy\\x9Bz"},
        {"right-to-left override", "evil\xe2\x80\xaegnp.exe", "evilgnp.exe", "evil\\u{202E}gnp.exe"},
        {"isolates", "\xe2\x81\xa6x\xe2\x81\xa9", "x", "\\u{2066}x\\u{2069}"},
        // Dropping a control must not join the bytes around it into another (U+0080, U+202E).
        {"a C1 control joined by stripping", std::string("x\xc2\0\x80y", 5), "xy", "x\xc2\\x00\x80y"},
        {"an override joined by stripping",
         "a\xe2\x1b\x80\x7f\xae"
         "b",
         "ab",
         "a\xe2\\x1B\x80\\x7F\xae"
         "b"},
        {"a lone lead byte at the end", "ok\xe2\x80", "ok\xe2\x80", "ok\xe2\x80"},
        {"other punctuation stays",
         "a\xe2\x80\xa6"
         "b",
         "a…b", "a…b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(StripControls(c.text), c.drawn);
        EXPECT_EQ(EscapeControls(c.text), c.logged);
        // HasControls must be true exactly when stripping changes the text, so the lone lead byte,
        // which stays as it is, counts as no control.
        EXPECT_EQ(HasControls(c.text), c.text != c.drawn);
    }
    // With the second argument true the newline survives, while BEL is still dropped.
    EXPECT_EQ(StripControls("one\ntwo\x07", true), "one\ntwo") << "a text of lines keeps its lines";
}

TEST(ControlText, TheLogWritesOutsideTextOnOneLineWithItsControlsEscaped) {
    Log::SetEcho(false);
    Log::Clear();
    Log::Write("dropped snapshot: Bob\nconnection lost\x1b[2J");
    // The newline inside the message must not split it into a second entry.
    ASSERT_EQ(Log::Lines().size(), 1u);
    EXPECT_EQ(Log::Lines().back(), "dropped snapshot: Bob\\x0Aconnection lost\\x1B[2J");
    Log::Clear();
    // The log is static and outlives this test, so the echo switched off above is restored.
    Log::SetEcho(true);
}
