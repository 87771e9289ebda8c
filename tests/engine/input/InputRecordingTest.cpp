/*
 * Checks that recorded input can be written to a file, read back exactly and replayed, and that
 * broken files are reported instead of played. RecordingWriter takes a header and then frames;
 * RecordingReader opens a path or raw bytes and hands the frames out one by one until Next returns
 * false, after which endedCleanly and damage tell why it stopped. The fixture gives each test its
 * own folder and header, and the damage tests change the written bytes in memory. The last test
 * feeds a reader to ReplayFrameDriver, which supplies input and frame times and passes on screen
 * sizes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>

#include "engine/input/InputRecording.h"
#include "engine/platform/RunDrivers.h"
#include "engine/platform/Screen.h"

using namespace engine;

namespace {

// A few seconds of varied input: keys held and released, pointer, buttons, wheel, text, touches
// with every phase, screen resizes and changing frame times.
std::vector<RecordedFrame> VariedFrames() {
    std::vector<RecordedFrame> frames;
    ScriptedInput script;
    // Events are spaced so that they overlap: W is held from frame 10 to 90 with LeftShift inside
    // that span, and finger 3 rests without moving while finger 0 moves on frames 152 to 169.
    for (int i = 0; i < 300; ++i) {
        if (i == 10) script.Press(KeyCode::W);
        if (i == 40) script.Press(KeyCode::LeftShift);
        if (i == 80) script.Release(KeyCode::LeftShift);
        if (i == 90) script.Release(KeyCode::W);
        if (i % 7 == 0) script.MoveMouse({static_cast<float>(i % 13) - 6.5f, 0.25f});
        if (i == 100) script.SetMouseButton(0, true);
        if (i == 103) script.SetMouseButton(0, false);
        if (i == 120) script.Scroll(-1.5f);
        // Mixes a character outside ASCII with a newline and a backspace, so text must survive as
        // more than plain letters.
        if (i == 130) script.Type("hé\n\b");
        if (i == 150) script.BeginTouch(0, {100, 200});
        if (i == 151) script.BeginTouch(3, {500, 20});
        if (i > 151 && i < 170) script.MoveTouch(0, {100.0f + static_cast<float>(i), 200});
        if (i == 170) script.EndTouch(0);
        if (i == 175) script.CancelTouch(3);
        // A new frame on each pass, so the network data of an earlier frame cannot linger in one
        // that has none.
        RecordedFrame f;
        f.input = script.NextFrame();
        // Constant for the first 200 frames, then different on each one (about 0.0143 s at frame
        // 200), so both repeated and changing times are covered.
        f.frameTime = i < 200 ? 1.0f / 60.0f : 0.0123f + static_cast<float>(i) * 1e-5f;
        // The size changes once, at frame 250. The replay test below counts on exactly this one
        // change.
        f.screenWidth = i < 250 ? 1280 : 800;
        f.screenHeight = i < 250 ? 720 : 600;
        // Network results on some frames only: a frame without any must read back as empty.
        if (i % 40 == 3) f.network = std::string("\0\x01net", 5) + std::to_string(i);
        frames.push_back(f);
    }
    return frames;
}

// Floats are compared exactly on purpose: a replay that is off by one rounding step could drift
// away from the recorded run.
void ExpectSameFrame(const RecordedFrame& a, const RecordedFrame& b) {
    EXPECT_EQ(a.frameTime, b.frameTime);
    EXPECT_EQ(a.screenWidth, b.screenWidth);
    EXPECT_EQ(a.screenHeight, b.screenHeight);
    EXPECT_EQ(a.input.keys, b.input.keys);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(a.input.mouseButtons[i], b.input.mouseButtons[i]);
    EXPECT_EQ(a.input.mousePosition, b.input.mousePosition);
    EXPECT_EQ(a.input.mouseDelta, b.input.mouseDelta);
    EXPECT_EQ(a.input.scroll, b.input.scroll);
    EXPECT_EQ(a.input.typed, b.input.typed);
    EXPECT_EQ(a.network, b.network);
    // Stops here when the counts differ, because the loop below indexes both lists. An ASSERT
    // leaves only this helper, not the test that called it.
    ASSERT_EQ(a.input.touches.size(), b.input.touches.size());
    for (std::size_t i = 0; i < a.input.touches.size(); ++i) {
        EXPECT_EQ(a.input.touches[i].fingerId, b.input.touches[i].fingerId);
        EXPECT_EQ(a.input.touches[i].phase, b.input.touches[i].phase);
        EXPECT_EQ(a.input.touches[i].position, b.input.touches[i].position);
        EXPECT_EQ(a.input.touches[i].deltaPosition, b.input.touches[i].deltaPosition);
    }
}

class RecordingFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder carries the test's name, so different tests running at the same time do not
        // overwrite each other's file.
        dir = std::filesystem::temp_directory_path() /
              ("kestrune-rec-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(dir);
        path = (dir / "run.krec").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Writes a complete recording: open with the header, append in order, close. Calling it again
    // replaces the earlier file, which the size test depends on.
    void Write(const std::vector<RecordedFrame>& frames) {
        RecordingWriter w;
        std::string error;
        ASSERT_TRUE(w.Open(path, header, error)) << error;
        for (const auto& f : frames) w.Append(f);
        w.Close();
    }
    std::string Bytes() const {
        // Binary mode keeps newline bytes as they are; the sizes and offsets used by the tests
        // need the exact content.
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::filesystem::path dir;
    std::string path;
    RecordingHeader header{"build-1", "assets-1", R"({"options":{"bots":3}})"};
};

TEST_F(RecordingFile, RoundTripGivesBackEveryFrameAndTheHeader) {
    const auto frames = VariedFrames();
    Write(frames);
    RecordingReader r;
    std::string error;
    ASSERT_TRUE(r.Open(path, error)) << error;
    EXPECT_EQ(r.header().build, header.build);
    EXPECT_EQ(r.header().assets, header.assets);
    EXPECT_EQ(r.header().game, header.game);
    // An empty string means that both ids match.
    EXPECT_EQ(r.Mismatch("build-1", "assets-1"), "");
    RecordedFrame f;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "frame " << i);
        ASSERT_TRUE(r.Next(f));
        ExpectSameFrame(frames[i], f);
    }
    // Next also returns false on damage, so endedCleanly is needed to tell a real end from a
    // broken file.
    EXPECT_FALSE(r.Next(f));
    EXPECT_TRUE(r.endedCleanly());
    EXPECT_EQ(r.framesRead(), static_cast<long>(frames.size()));
}

TEST_F(RecordingFile, AFrameThatChangedNothingCostsSixBytes) {
    std::vector<RecordedFrame> frames(1001);
    for (auto& f : frames) {
        f.frameTime = 1.0f / 60.0f;
        f.screenWidth = 1280;
        f.screenHeight = 720;
        f.input.keys.set(static_cast<std::size_t>(KeyCode::W));  // held throughout: no change after the first
    }
    Write(frames);
    Write({frames[0]});
    // Both files hold the same header and the same first frame. Their difference in size is
    // therefore the 1000 repeated frames alone: 1000 * 6 = 6000 bytes.
    const std::size_t one = Bytes().size();
    Write(frames);
    EXPECT_EQ(Bytes().size() - one, 1000u * 6u);
}

TEST_F(RecordingFile, ATruncatedFilePlaysToItsLastWholeFrameAndSaysWhere) {
    const auto frames = VariedFrames();
    Write(frames);
    const std::string whole = Bytes();
    RecordingReader full;
    std::string error;
    ASSERT_TRUE(full.OpenBytes(whole, error));
    // Cut at many places, including inside the last record and one byte short of the end.
    for (std::size_t cut : {whole.size() - 1, whole.size() - 5, whole.size() * 3 / 4, whole.size() / 2}) {
        SCOPED_TRACE(testing::Message() << "cut at " << cut << " of " << whole.size());
        RecordingReader r;
        // Opening succeeds in spite of the cut because the header is intact; the damage shows once
        // reading gets there.
        ASSERT_TRUE(r.OpenBytes(whole.substr(0, cut), error)) << error;
        RecordedFrame f;
        long n = 0;
        while (r.Next(f)) ExpectSameFrame(frames[static_cast<std::size_t>(n++)], f);
        EXPECT_LT(n, static_cast<long>(frames.size()));
        EXPECT_GT(n, 0);
        EXPECT_FALSE(r.endedCleanly());
        // Searching backwards from position 0 makes this a test for a prefix. Frames are numbered
        // from 1 in the message, so after 299 good frames it begins with "frame 300 at byte ".
        EXPECT_EQ(r.damage().rfind("frame " + std::to_string(n + 1) + " at byte ", 0), 0u) << r.damage();
        EXPECT_NE(r.damage().find("record cut short"), std::string::npos) << r.damage();
    }
}

TEST_F(RecordingFile, AFlippedByteStopsAtTheFrameItDamaged) {
    const auto frames = VariedFrames();
    Write(frames);
    std::string bytes = Bytes();
    // Flips a single bit in the middle of the file, well past the header. The frames before it
    // must still read back exactly.
    bytes[bytes.size() / 2] ^= 0x20;
    RecordingReader r;
    std::string error;
    ASSERT_TRUE(r.OpenBytes(bytes, error)) << error;
    RecordedFrame f;
    long n = 0;
    while (r.Next(f)) ExpectSameFrame(frames[static_cast<std::size_t>(n++)], f);
    // Frames after the damaged one are not delivered either: the reader stops instead of skipping
    // ahead.
    EXPECT_LT(n, static_cast<long>(frames.size()));
    EXPECT_FALSE(r.endedCleanly());
    EXPECT_FALSE(r.damage().empty());
}

TEST_F(RecordingFile, ValuesNoRunCanHaveStopTheReplayAsDamage) {
    const float badTimes[] = {-0.01f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    for (float bad : badTimes) {
        SCOPED_TRACE(bad);
        std::vector<RecordedFrame> frames(3);
        for (auto& f : frames) f.frameTime = 0.02f;
        // Only the second of three frames is bad. The first must still be read, and the message
        // must name frame 2.
        frames[1].frameTime = bad;
        Write(frames);
        // The writer accepts these values without complaint, so it is the reader that has to
        // reject them.
        RecordingReader r;
        std::string error;
        ASSERT_TRUE(r.Open(path, error));
        RecordedFrame f;
        EXPECT_TRUE(r.Next(f));
        EXPECT_FALSE(r.Next(f));
        EXPECT_EQ(r.damage().substr(0, 8), "frame 2 ");
        EXPECT_NE(r.damage().find("record values out of range"), std::string::npos);
    }
    std::vector<RecordedFrame> huge(1);
    // 1 << 20 is 1048576 pixels wide. The other values stay ordinary, so the width is what stops
    // the replay.
    huge[0].screenWidth = 1 << 20;
    huge[0].screenHeight = 720;
    Write(huge);
    RecordingReader r;
    std::string error;
    ASSERT_TRUE(r.Open(path, error));
    RecordedFrame f;
    EXPECT_FALSE(r.Next(f));
    EXPECT_FALSE(r.endedCleanly());
}

TEST_F(RecordingFile, RecordingsOfAnotherKindOrBuildAreRefusedWithTheirReason) {
    Write(VariedFrames());
    const std::string good = Bytes();
    std::string otherVersion = good;
    otherVersion[8] = 7;  // the format version follows the eight-byte magic
    std::string badHeader = good;
    // Changing one bit leaves the header's length as it was, so only the checksum can reveal it.
    badHeader[17] ^= 1;  // inside the build id (after its four-byte length)
    // Each case expects its exact message, so a file that fails for one reason must not be
    // reported under another. The files are refused by OpenBytes itself, before any frame is read.
    const struct {
        const char* what;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"empty", "", "not a Kestrune recording"},
        {"other file", "PNG\r\n\x1a\n and more", "not a Kestrune recording"},
        {"other version", otherVersion, "recorded in format version 7; this build reads version 1"},
        {"cut in the header", good.substr(0, 20), "the file ends inside its header"},
        {"damaged header", badHeader, "the header is damaged (checksum does not match)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingReader r;
        std::string error;
        EXPECT_FALSE(r.OpenBytes(c.bytes, error));
        EXPECT_EQ(error, c.error);
    }
    RecordingReader r;
    std::string error;
    ASSERT_TRUE(r.OpenBytes(good, error));
    // A recording from another build still opens. Mismatch only describes the difference, and the
    // caller decides what to do about it.
    EXPECT_EQ(r.Mismatch("build-2", "assets-1"), "recorded by build build-1; this is build build-2");
    EXPECT_EQ(r.Mismatch("build-1", "assets-2"),
              "recorded with other data files (assets assets-1; these are assets-2)");
    EXPECT_FALSE(r.Open((dir / "missing.krec").string(), error));
    EXPECT_EQ(error, "cannot read " + (dir / "missing.krec").string());
}

TEST_F(RecordingFile, TheWriterFlushesAsItGoes) {
    // A killed run never reaches Close: what Append wrote must already be in the file.
    RecordingWriter w;
    std::string error;
    ASSERT_TRUE(w.Open(path, header, error));
    // The writer is still open here, so these bytes reached the file without Close.
    EXPECT_GT(Bytes().size(), 0u) << "the header is written at once";
    const std::size_t headerOnly = Bytes().size();
    RecordedFrame f;
    f.frameTime = 0.02f;
    // The mouse delta changes on each pass, so no record can shrink to the six bytes of an
    // unchanged frame. Even at that size, 20000 frames would come to 120000 bytes.
    for (int i = 0; i < 20000; ++i) {
        f.input.mouseDelta = {static_cast<float>(i), 1};
        w.Append(f);
    }
    EXPECT_GT(Bytes().size(), headerOnly) << "a large backlog is written without waiting for the second";
}

}  // namespace

// A replay in a window: the window is opened at the first frame's size (read ahead without
// losing the frame) and told again whenever the recorded screen changes, once for each change.
TEST_F(RecordingFile, AReplayReadsTheFirstSizeAheadAndTellsTheWindowEachChangeOnce) {
    const auto frames = VariedFrames();
    Write(frames);
    RecordingReader r;
    std::string error;
    ASSERT_TRUE(r.Open(path, error)) << error;
    RecordedFrame ahead;
    ASSERT_TRUE(r.Peek(ahead));
    ExpectSameFrame(frames[0], ahead);
    // Peeking twice must give the same frame: looking ahead does not move the reader on.
    ASSERT_TRUE(r.Peek(ahead));
    ExpectSameFrame(frames[0], ahead);

    // Takes over the reader after the two peeks and must still begin with frame 0.
    ReplayFrameDriver replay(r);
    std::vector<std::pair<int, int>> told;
    replay.resizeWindow = [&told](int w, int h) { told.emplace_back(w, h); };
    RawInput input;
    float frameTime = 0;
    long played = 0;
    while (replay.NextFrame(input, frameTime)) {
        ++played;
        // The screen size is already that of the frame just returned, so game code sees matching
        // input and size. The counter was raised above, hence the - 1.
        EXPECT_EQ(Screen::width(), frames[played - 1].screenWidth);
    }
    EXPECT_EQ(played, static_cast<long>(frames.size())) << "the look ahead cost a frame";
    // 300 frames, two calls: the first size is reported once at the start, and the new one at
    // frame 250.
    EXPECT_EQ(told, (std::vector<std::pair<int, int>>{{1280, 720}, {800, 600}}));
    EXPECT_FALSE(r.Peek(ahead)) << "nothing to read ahead at the end";
    // Screen's size is shared by the whole process and the replay left it at 800 by 600, so it is
    // set back for the tests that follow.
    Screen::SetSize(1280, 720);
}
