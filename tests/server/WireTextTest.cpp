/*
 * Pins down how text from the wire is decoded and cleaned: malformed percent escapes yield no
 * value, while cleaning drops unwanted bytes and keeps the rest.
 */
#include <gtest/gtest.h>

#include "server/protocol/WireText.h"

namespace kestrune::server {
namespace {

TEST(WireText, PercentDecodingTakesEscapesAndRefusesBrokenOnes) {
    EXPECT_EQ(PercentDecode("Ann%20B"), "Ann B");
    EXPECT_EQ(PercentDecode("%E5%90%8D"), "\xE5\x90\x8D");
    EXPECT_EQ(PercentDecode("plain"), "plain");
    EXPECT_FALSE(PercentDecode("bad%2"));
    EXPECT_FALSE(PercentDecode("bad%zz"));
    EXPECT_FALSE(PercentDecode("%"));
}

TEST(WireText, CleaningDropsSeparatorsControlsAndBrokenUtf8AndCutsOnCharacters) {
    EXPECT_EQ(CleanText("a|b=c+d&e", 64), "abcde");
    EXPECT_EQ(CleanText("tab\there\nnew", 64), "tabherenew");
    // The literal is split because a hex escape takes every hex digit after it, and the "f" would
    // join \x80.
    EXPECT_EQ(CleanText("ok\xFF\xC0\x80"
                        "fine",
                        64),
              "okfine");                                                  // invalid and overlong bytes
    EXPECT_EQ(CleanText("\xED\xA0\x80x", 64), "x");                       // a surrogate
    // The limit counts bytes: the second three-byte character would need six.
    EXPECT_EQ(CleanText("\xE5\x90\x8D\xE5\xAD\x97", 5), "\xE5\x90\x8D");  // never half a character
    EXPECT_EQ(CleanText("abc", 2), "ab");
}

}  // namespace
}  // namespace kestrune::server
