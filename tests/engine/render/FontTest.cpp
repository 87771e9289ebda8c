/*
 * Checks font loading and sharing, the choice between the Latin and the Chinese face, measuring,
 * line wrapping, UTF-8 decoding and PNG encoding, all without a window. Font::Load reads a file
 * anew at each call, while Font::Get shares one object per file and face and remembers failures
 * too. Text goes through NextCodepoint, which moves an index through the bytes, and then to a
 * glyph that names the atlas it lives in. That atlas pointer is how the tests tell which face
 * supplied a character.
 */
#include "engine/log/Log.h"
#include "engine/render/Font.h"
#include "engine/render/Png.h"

#include <stb/stb_image.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

using namespace engine;

namespace {
std::shared_ptr<Font> DefaultFont() {
    std::string error;
    auto font = Font::Default(&error);
    // An ASSERT cannot be used in a function that returns a value, so this only records the
    // failure; callers must check the pointer before using it.
    EXPECT_TRUE(font) << error;
    return font;
}
}  // namespace

TEST(Font, MissingFontIsAClearErrorNamingThePath) {
    std::string error;
    EXPECT_EQ(Font::Load("/nonexistent/fonts/x.ttc", 0, error), nullptr);
    EXPECT_NE(error.find("/nonexistent/fonts/x.ttc"), std::string::npos);
    const std::string notAFont = testing::TempDir() + "not-a-font.ttc";
    // A file that exists but holds no font has to fail with its own message, apart from the one
    // for a missing file.
    std::FILE* f = std::fopen(notAFont.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("plain text, no font tables here", f);
    std::fclose(f);
    EXPECT_EQ(Font::Load(notAFont, 0, error), nullptr);
    EXPECT_NE(error.find("not a usable"), std::string::npos);
}

TEST(Font, FontsAreSharedPerFileAndFaceAndAMissingFileIsTriedOnce) {
    std::string error;
    auto cjk = Font::Get(Font::cjkPath, 0, &error);
    ASSERT_TRUE(cjk) << error;
    // Comparing the shared pointers checks that it is the same object, not merely an equal font.
    EXPECT_EQ(Font::Get(Font::cjkPath, 0), cjk);
    EXPECT_EQ(Font::Cjk(), cjk);
    EXPECT_NE(Font::Get(Font::latinPath, 0), cjk);

    const std::string later = testing::TempDir() + "font-that-appears-later.ttf";
    // A copy left behind by an interrupted run would make the first Get succeed.
    std::remove(later.c_str());
    EXPECT_EQ(Font::Get(later, 0, &error), nullptr);
    EXPECT_NE(error.find(later), std::string::npos);
    {
        // A real font copied in now is not read: the failure was remembered.
        std::ifstream in(Font::latinPath, std::ios::binary);
        // The streams close at the end of the block, which flushes the copy to disk before Load
        // reads it.
        std::ofstream out(later, std::ios::binary);
        out << in.rdbuf();
    }
    // Load succeeding proves the file is a good font by now, so the null from Get below can only
    // come from the remembered failure.
    ASSERT_TRUE(Font::Load(later, 0, error)) << error;
    // Emptied so that the path found below must have been written by the second Get, not left over
    // from an earlier call.
    error.clear();
    EXPECT_EQ(Font::Get(later, 0, &error), nullptr);
    EXPECT_NE(error.find(later), std::string::npos);
    std::remove(later.c_str());
}

TEST(Font, DefaultIsTheLatinFontFallingBackToTheCjkFontWithAnAtlasEach) {
    auto font = DefaultFont();
    ASSERT_TRUE(font);
    EXPECT_EQ(font, Font::Get(Font::latinPath, 0)) << "the Latin font of " << Font::latinPackage;
    ASSERT_EQ(font->fallback(), Font::Cjk());
    std::size_t i = 0;
    EXPECT_FALSE(font->HasGlyph(Font::NextCodepoint("中", i)));
    EXPECT_TRUE(font->HasGlyph('K'));
    EXPECT_EQ(font->Glyph('K', 20, false).atlas, &font->atlas());
    Font::GlyphImage chinese = font->Glyph(0x4E2D, 20, false);  // 中
    EXPECT_FALSE(chinese.empty);
    EXPECT_EQ(chinese.atlas, &Font::Cjk()->atlas());
    // Measured with the CJK font's metrics: a full em, as the CJK font itself measures it.
    EXPECT_NEAR(font->Measure("中文", 20, false).x, Font::Cjk()->Measure("中文", 20, false).x, 0.01f);
    EXPECT_NE(font->Measure("Kestrune", 20, false).x, Font::Cjk()->Measure("Kestrune", 20, false).x)
        << "Latin letters come from the Latin face";

    std::vector<TextQuad> quads;
    PlaceText(*font, {0, 0, 300, 40}, "K中", 20, false, TextAnchor::MiddleLeft, false, quads);
    // One quad per character, each with its own atlas: whoever draws the list must look at the
    // atlas quad by quad, as a single string can mix faces.
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].atlas, &font->atlas());
    EXPECT_EQ(quads[1].atlas, &Font::Cjk()->atlas());
    EXPECT_LT(quads[0].rect.x, quads[1].rect.x);
}

TEST(Font, MeasuresEnglishAndChineseWithoutAWindow) {
    auto font = DefaultFont();
    ASSERT_TRUE(font);
    Vector2 english = MeasureText("Kestrune", 20, false);
    Vector2 chinese = MeasureText("中文", 20, false);
    EXPECT_GT(english.x, 40);
    EXPECT_EQ(english.y, font->LineHeight(20));
    // Chinese characters are a full em wide each.
    EXPECT_NEAR(chinese.x, 40, 1.5f);
    // Twice the size gives twice the width, with a pixel of leeway.
    EXPECT_NEAR(MeasureText("Kestrune", 40, false).x, 2 * english.x, 1.0f);
    EXPECT_GT(MeasureText("Kestrune", 20, true).x, english.x);
    EXPECT_EQ(MeasureText("", 20, false).x, 0);
    // Every glyph of the Chinese text is in the font (none falls back to the empty box, glyph 0).
    for (std::string_view s : {"中", "文", "士", "兵"}) {
        std::size_t i = 0;
        EXPECT_FALSE(font->Glyph(Font::NextCodepoint(s, i), 20, false).empty) << s;
    }
}

TEST(Font, WrapsAtSpacesBetweenChineseCharactersAndAtNewlines) {
    auto font = DefaultFont();
    ASSERT_TRUE(font);
    const float size = 20;
    // The wrapping widths are derived from a measured word, so the expected line counts do not
    // hang on the exact metrics of the installed font.
    float word = font->Measure("alpha", size, false).x;
    struct Case {
        const char* text;
        float width;
        // 0 stands for "more than two lines", where the exact number depends on the font's letter
        // widths.
        std::size_t lines;
    } cases[] = {
        {"alpha beta gamma", 0, 1},               // no wrapping without a width
        {"alpha beta gamma", word * 1.5f, 3},     // one word a line
        {"alpha\nbeta", 0, 2},                    // newline always breaks
        {"中文显示士兵坦克", size * 3 + 1, 3},    // 3 + 3 + 2 characters
        {"abcdefghijklmnopqrstuvwxyz", word, 0},  // a long word breaks inside (checked below)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Font::Layout l = font->LayOut(c.text, size, false, c.width);
        if (c.lines) {
            EXPECT_EQ(l.lineWidths.size(), c.lines);
        } else {
            EXPECT_GT(l.lineWidths.size(), 2u);
        }
        if (c.width > 0) {
            // Holds even for the word that is too long for a line: it is broken up rather than
            // left sticking out.
            for (float w : l.lineWidths) EXPECT_LE(w, c.width + 0.01f);
        }
        EXPECT_EQ(l.size.y, l.lineHeight * l.lineWidths.size());
        // Nothing is lost: every non-space character is laid out once.
        std::size_t visible = 0;
        // NextCodepoint moves i past the character it read, so the loop has no increment of its
        // own.
        for (std::size_t i = 0; c.text[i];) {
            std::uint32_t cp = Font::NextCodepoint(c.text, i);
            if (cp != ' ' && cp != '\n') ++visible;
        }
        std::size_t laid = 0;
        // Spaces are left out on both sides of the comparison, so it does not matter whether they
        // are laid out. A glyph for a newline would be counted here and fail the check.
        for (const auto& g : l.glyphs) laid += g.codepoint != ' ';
        EXPECT_EQ(laid, visible);
    }
}

// A broken sequence yields one replacement character for the bytes that belong together: the three
// bytes of the surrogate give a single 0xFFFD. The byte 0xFF stands alone, so the "b" after it
// survives.
TEST(Font, MalformedUtf8ReadsAsReplacementAndNeverPastTheEnd) {
    struct Case {
        std::string bytes;
        std::vector<std::uint32_t> codepoints;
    } cases[] = {
        {"a\xE4\xB8\xAD", {'a', 0x4E2D}},
        {"\xE4\xB8", {0xFFFD}},      // cut short at the end
        {"\xC0\xAF", {0xFFFD}},      // overlong form
        {"\xED\xA0\x80", {0xFFFD}},  // surrogate
        {"\xFF"
         "b",
         {0xFFFD, 'b'}},
        {"\xF0\x9F\x98\x80", {0x1F600}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> got;
        // This ends only because NextCodepoint moves forward by at least one byte even on
        // malformed input.
        for (std::size_t i = 0; i < c.bytes.size();) got.push_back(Font::NextCodepoint(c.bytes, i));
        EXPECT_EQ(got, c.codepoints) << testing::PrintToString(c.bytes);
    }
    auto font = DefaultFont();
    ASSERT_TRUE(font);
    EXPECT_GT(font->Measure("\xE4\xB8", 16, false).x, 0);
}

TEST(Png, EncodesBottomRowFirstPixelsTopDown) {
    // 2 × 2: bottom row red, green; top row blue, white.
    std::vector<std::uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    std::vector<std::uint8_t> png = EncodePng(rgba, 2, 2);
    ASSERT_GT(png.size(), 8u);
    int w = 0, h = 0, n = 0;
    // Asking for 4 channels makes every decoded pixel 4 bytes wide, which the offsets below depend
    // on: the second row starts at 2 * 4 = 8. The buffer belongs to the caller and is released
    // with stbi_image_free.
    unsigned char* pixels = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &n, 4);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    // PNG's first row is the top: blue, white.
    EXPECT_EQ(pixels[2], 255);
    EXPECT_EQ(pixels[0], 0);
    EXPECT_EQ(pixels[8], 255);  // bottom left red
    EXPECT_EQ(pixels[9], 0);
    stbi_image_free(pixels);
    // 3 x 3 pixels need 36 bytes and only 16 are given; the encoder must refuse rather than read
    // past the end.
    EXPECT_TRUE(EncodePng(rgba, 3, 3).empty()) << "too few pixels for the size";
}
