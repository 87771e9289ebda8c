/*
 * Keeps the window's width and height as two integers in the preferences store.
 */
#include "src/frontend/WindowSizeSetting.h"

#include "src/profile/MyPlayerPrefs.h"

namespace kestrune {

engine::WindowSize StoredWindowSize() {
    return {MyPlayerPrefs::GetInt(windowWidthKey), MyPlayerPrefs::GetInt(windowHeightKey)};
}

void StoreWindowSize(engine::WindowSize size) {
    // A size equal to the stored one is not written again.
    if (size.width <= 0 || size.height <= 0 || size == StoredWindowSize()) return;
    MyPlayerPrefs::SetInt(windowWidthKey, size.width);
    MyPlayerPrefs::SetInt(windowHeightKey, size.height);
}

}  // namespace kestrune
