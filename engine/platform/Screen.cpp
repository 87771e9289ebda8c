#include "engine/platform/Screen.h"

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

}  // namespace engine
