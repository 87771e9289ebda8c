/*
 * Holds the process-wide screen size, full-screen flag and DPI behind Screen's static methods, and
 * works out the size to open the window at. The setters store values without touching a window.
 */
#include "engine/platform/Screen.h"

#include <algorithm>

namespace engine {
namespace {
struct ScreenState {
    int width = 1280, height = 720;
    bool fullScreen = false;
    float dpi = 96;
};
ScreenState& S() {
    static ScreenState s;
    return s;
}
}  // namespace

int Screen::width() { return S().width; }
int Screen::height() { return S().height; }
void Screen::SetSize(int w, int h) {
    // Width and height change together or not at all, so a zero or negative side keeps the
    // previous size.
    if (w > 0 && h > 0) {
        S().width = w;
        S().height = h;
    }
}
bool Screen::fullScreen() { return S().fullScreen; }
void Screen::SetFullScreen(bool f) { S().fullScreen = f; }
float Screen::dpi() { return S().dpi; }
void Screen::SetDpi(float d) {
    if (d > 0) S().dpi = d;
}

WindowSize ChooseWindowSize(WindowSize usable, WindowSize remembered) {
    constexpr int largest = 16384;  // beyond any display; keeps a damaged setting from asking SDL for more
    const bool haveRemembered = remembered.width > 0 && remembered.height > 0;
    if (usable.width <= 0 || usable.height <= 0) {
        WindowSize s = haveRemembered ? remembered : WindowSize{1280, 720};
        return {std::clamp(s.width, minimumWindowSize.width, largest),
                std::clamp(s.height, minimumWindowSize.height, largest)};
    }
    // On a display smaller than the minimum the lower bound shrinks with it, which keeps each
    // clamp's low end from exceeding its high end.
    const int leastWidth = std::min(minimumWindowSize.width, usable.width);
    const int leastHeight = std::min(minimumWindowSize.height, usable.height);
    if (haveRemembered)
        return {std::clamp(remembered.width, leastWidth, usable.width),
                std::clamp(remembered.height, leastHeight, usable.height)};
    // 16:9 in a box of four fifths of each side.
    const long boxWidth = usable.width * 4L / 5, boxHeight = usable.height * 4L / 5;
    // Example: 3440 × 1440 gives a box of 2752 × 1152. Full width would need a height of 1548, so
    // the height becomes 1152 and the width 2048.
    long width = boxWidth, height = boxWidth * 9 / 16;
    if (height > boxHeight) {
        height = boxHeight;
        width = boxHeight * 16 / 9;
    }
    return {std::max(static_cast<int>(width), leastWidth), std::max(static_cast<int>(height), leastHeight)};
}

}  // namespace engine
