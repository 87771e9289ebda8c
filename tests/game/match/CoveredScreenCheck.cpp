// Checks a screenshot of a join that failed: around the popup in the middle, the window is one
// colour (the loading screen), with no slice of the overhead map or of the empty scene showing.
#include <cstdio>
#include <cstdlib>

#include "tests/support/ScreenshotFile.h"

int main(int argc, char** argv) {
    const auto shot = kestrune::testing::ReadScreenshotArgument(argc, argv);
    if (shot.failure) return shot.failure;
    const int w = shot.width, h = shot.height;
    auto at = [&](int x, int y) { return shot.At(x, y); };
    const unsigned char* corner = at(0, 0);
    long others = 0, band = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The popup sits in the middle: the band around it is what the loading screen alone covers.
            const bool inBand = x < w / 5 || x >= w - w / 5 || y < h / 4 || y >= h - h / 4;
            if (!inBand) continue;
            ++band;
            const unsigned char* p = at(x, y);
            if (std::abs(p[0] - corner[0]) > 8 || std::abs(p[1] - corner[1]) > 8 || std::abs(p[2] - corner[2]) > 8)
                ++others;
        }
    std::printf("%ld of %ld pixels around the popup differ from the corner's colour (%d, %d, %d)\n", others, band,
                corner[0], corner[1], corner[2]);
    return others == 0 ? 0 : 1;
}
