// Checks a screenshot of the demo: not blank, and both labels drawn in the text colour.
#include "src/models/DemoScene.h"

#include <stb/stb_image.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SCREENSHOT.png\n", argv[0]);
        return 2;
    }
    int w = 0, h = 0, n = 0;
    // The last argument forces three bytes per pixel, which the arithmetic in `at` relies on; n
    // receives the channel count of the file itself.
    unsigned char* px = stbi_load(argv[1], &w, &h, &n, 3);
    if (!px) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    auto at = [&](int x, int y) { return px + (static_cast<std::size_t>(y) * w + x) * 3; };
    int failures = 0;

    // Not blank: the lower half (ground, objects) holds many different colours.
    std::set<int> colours;
    for (int y = h / 2; y < h; y += 3)
        for (int x = 0; x < w; x += 3) {
            const unsigned char* p = at(x, y);
            // Five bits per channel are kept, so nearly equal shades count as one: (255, 128, 0)
            // becomes 31, 16, 0 and the key 32256.
            colours.insert((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3));
        }
    std::printf("%dx%d, %zu colours in the lower half\n", w, h, colours.size());
    if (colours.size() < 50) {
        std::fprintf(stderr, "the picture looks blank\n");
        ++failures;
    }

    const engine::Color c = kestrune::demoTextColor;
    for (auto [name, r] :
         {std::pair{"English", kestrune::demoEnglishFromTop}, std::pair{"Chinese", kestrune::demoChineseFromTop}}) {
        int hits = 0;
        // The y < h and x < w tests stop the loops at the picture's edge when a label reaches
        // beyond a smaller screenshot.
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.yMax()) && y < h; ++y)
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.xMax()) && x < w; ++x) {
                const unsigned char* p = at(x, y);
                // Colour components run from 0 to 1 and are scaled to bytes before comparing.
                if (std::abs(p[0] - c.r * 255) < 40 && std::abs(p[1] - c.g * 255) < 40 &&
                    std::abs(p[2] - c.b * 255) < 40)
                    ++hits;
            }
        std::printf("%s label: %d pixels of the text colour\n", name, hits);
        if (hits < 400) {
            std::fprintf(stderr, "the %s label is missing\n", name);
            // Failures are counted, not returned at once, so one run reports both labels; the exit
            // code is 1 for any failure.
            ++failures;
        }
    }
    stbi_image_free(px);
    return failures == 0 ? 0 : 1;
}
