#include "engine/audio/GeneratedSounds.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

namespace {

struct Sound {
    const char* name;
    std::shared_ptr<const AudioClip> (*make)();
    // Allowed clip length in seconds, both ends included.
    float minLength, maxLength;
    bool loops;
};

// The name has to equal the clip's own name, and it also becomes the test's name, so it must stay
// unique once spaces turn into underscores.
const Sound sounds[] = {
    {"gunshot", GeneratedSounds::Gunshot, 0.2f, 0.8f, false},
    {"cannon", GeneratedSounds::Cannon, 0.6f, 2.0f, false},
    {"explosion", GeneratedSounds::Explosion, 1.0f, 3.0f, false},
    {"engine hum", GeneratedSounds::EngineHum, 0.5f, 2.0f, true},
    {"propeller hum", GeneratedSounds::PropellerHum, 0.5f, 2.0f, true},
    {"wind", GeneratedSounds::Wind, 1.0f, 3.0f, true},
    {"click", GeneratedSounds::Click, 0.01f, 0.1f, false},
    {"reload click", GeneratedSounds::ReloadClick, 0.2f, 0.8f, false},
    {"empty click", GeneratedSounds::EmptyClick, 0.02f, 0.2f, false},
    {"hit marker", GeneratedSounds::HitMarker, 0.03f, 0.2f, false},
    {"swish", GeneratedSounds::Swish, 0.1f, 0.5f, false},
};

class GeneratedSoundsTest : public testing::TestWithParam<Sound> {};

}  // namespace

TEST_P(GeneratedSoundsTest, AudibleCleanAndMadeOnce) {
    const Sound& s = GetParam();
    std::shared_ptr<const AudioClip> clip = s.make();
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip, s.make());
    EXPECT_EQ(clip->name, s.name);
    EXPECT_EQ(clip->frequency(), GeneratedSounds::sampleRate);
    EXPECT_GE(clip->length(), s.minLength);
    EXPECT_LE(clip->length(), s.maxLength);

    // The length is told before the samples are made (on first play); they then have that length.
    const int told = clip->samples();
    const std::vector<float>& d = clip->GetData();
    EXPECT_TRUE(clip->made());
    EXPECT_EQ(static_cast<int>(d.size()), told);
    float peak = 0;
    double energy = 0;
    for (float v : d) {
        ASSERT_TRUE(std::isfinite(v));
        peak = std::max(peak, std::fabs(v));
        energy += double(v) * v;
    }
    EXPECT_LE(peak, 1.0f);
    EXPECT_GE(peak, 0.4f);
    EXPECT_GT(std::sqrt(energy / double(d.size())), 0.01);
    if (s.loops) {
        // The largest step anywhere bounds the step from the last sample back to the first.
        float largest = 0;
        for (std::size_t i = 1; i < d.size(); ++i) largest = std::max(largest, std::fabs(d[i] - d[i - 1]));
        EXPECT_LE(std::fabs(d.front() - d.back()), largest + 1e-4f);
    } else {
        EXPECT_NEAR(d.back(), 0, 1e-3f);  // fades out: no click when the clip stops
    }
}

INSTANTIATE_TEST_SUITE_P(AllSounds, GeneratedSoundsTest, testing::ValuesIn(sounds),
                         [](const testing::TestParamInfo<Sound>& info) {
                             // GoogleTest does not accept spaces in parameter names, so "engine
                             // hum" becomes "engine_hum".
                             std::string n = info.param.name;
                             for (char& c : n)
                                 if (c == ' ') c = '_';
                             return n;
                         });

// Every soldier's guns ask for their weapon's shot: one clip per character, another for others,
// each synthesised only when first played (its samples read).
TEST(GeneratedShot, EqualValuesShareOneClipOthersDifferAndNothingIsMadeBeforePlaying) {
    auto rifle = GeneratedSounds::Shot(0.4f, 7, 2000, 0.05f, 100, 0.5f);
    EXPECT_EQ(GeneratedSounds::Shot(0.4f, 7, 2000, 0.05f, 100, 0.5f), rifle);
    auto other = GeneratedSounds::Shot(0.4f, 8, 2000, 0.05f, 100, 0.5f);
    EXPECT_NE(other, rifle);
    EXPECT_FALSE(rifle->made());
    EXPECT_EQ(rifle->samples(), static_cast<int>(0.4f * GeneratedSounds::sampleRate));
    EXPECT_NEAR(rifle->length(), 0.4f, 1e-3f);
    EXPECT_NE(other->GetData(), rifle->GetData());
    EXPECT_TRUE(rifle->made());
    EXPECT_EQ(rifle->GetData().size(), static_cast<std::size_t>(rifle->samples()));
}
