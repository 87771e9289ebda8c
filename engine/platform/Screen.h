#pragma once

namespace engine {

// A window's size in screen points (a high-density display draws more pixels than that).
struct WindowSize {
    int width = 0, height = 0;
    bool operator==(const WindowSize&) const = default;
};

// Smaller than this the HUD's buttons crowd each other; a display smaller still gets all it has.
inline constexpr WindowSize minimumWindowSize{640, 360};

// The size to open the game's window at, on a display whose usable area (without panels and task
// bars) is `usable`: `remembered` (the size an earlier run ended with) when it has one, otherwise a
// 16:9 window on four fifths of the usable area. Never beyond the usable area, and never below
// minimumWindowSize unless the area is smaller. An unknown area (zero) gives the remembered size
// or 1280 × 720. Remembered sizes come from a file: any pair of ints is safe here.
WindowSize ChooseWindowSize(WindowSize usable, WindowSize remembered);

// The size of the picture in pixels: the window's drawable size, or the headless size (1280 × 720).
// Full-screen requests are applied by the window when one exists.
struct Screen {
    static int width();
    static int height();
    // The window reports its size here; tests set a size to lay out against.
    static void SetSize(int width, int height);
    static bool fullScreen();
    static void SetFullScreen(bool fullScreen);
    // DPI of the display (96 when unknown).
    static float dpi();
    static void SetDpi(float dpi);
};

}  // namespace engine
