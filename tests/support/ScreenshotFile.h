#pragma once
// The picture a screenshot checker is given on its command line, read as 8-bit RGB.
#include <stb/stb_image.h>

#include <cstddef>
#include <cstdio>
#include <memory>

namespace kestrune::testing {

struct ScreenshotFile {
    int width = 0, height = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> pixels{nullptr, stbi_image_free};
    // Exit status when there is no picture: 2 for a wrong command line, 1 for a file that does not read.
    int failure = 0;

    const unsigned char* At(int x, int y) const {
        return pixels.get() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 3;
    }
};

// The one argument's picture; says on standard error why there is none.
inline ScreenshotFile ReadScreenshotArgument(int argc, char** argv) {
    ScreenshotFile shot;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SCREENSHOT.png\n", argv[0]);
        shot.failure = 2;
        return shot;
    }
    int channels = 0;
    shot.pixels.reset(stbi_load(argv[1], &shot.width, &shot.height, &channels, 3));
    if (!shot.pixels) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        shot.failure = 1;
    }
    return shot;
}

}  // namespace kestrune::testing
