/*
 * Replaces a sensitivity or pistol setting that reads as zero with a starting value and leaves
 * other values alone.
 */
#include "src/profile/FirstStart.h"

namespace kestrune {

namespace {
constexpr float firstSensitivity = 0.35f;
constexpr int firstPistol = 4;  // the M9
}  // namespace

void ApplyFirstStartValues(PlayerPrefsData& prefs) {
    if (prefs.GetFloat("sensitivity") == 0) prefs.SetFloat("sensitivity", firstSensitivity);
    if (prefs.GetInt("pistol") == 0) prefs.SetInt("pistol", firstPistol);
}

}  // namespace kestrune
