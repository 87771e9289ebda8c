#pragma once

namespace engine {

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
