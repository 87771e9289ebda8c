// Checks a screenshot of a join that failed: around the popup in the middle, the window is one
// colour (the loading screen), with no slice of the overhead map or of the empty scene showing.
#include <stb/stb_image.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SCREENSHOT.png\n", argv[0]);
        return 2;
    }
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(argv[1], &w, &h, &n, 3);
    if (!px) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    auto at = [&](int x, int y) { return px + (static_cast<std::size_t>(y) * w + x) * 3; };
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
    stbi_image_free(px);
    return others == 0 ? 0 : 1;
}
