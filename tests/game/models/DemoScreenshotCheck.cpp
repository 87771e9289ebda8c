// Checks a screenshot of the demo: not blank, and both labels drawn in the text colour.
#include "src/models/DemoScene.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "tests/support/ScreenshotFile.h"

// Both checks run even if the first one fails, so a single run reports everything. The exit code
// is 0 only without failures; a screenshot that can't be read ends with the reader's own code.
int main(int argc, char** argv) {
    const auto shot = kestrune::testing::ReadScreenshotArgument(argc, argv);
    if (shot.failure) return shot.failure;
    const int w = shot.width, h = shot.height;
    auto at = [&](int x, int y) { return shot.At(x, y); };
    int failures = 0;

    // Not blank: the lower half (ground, objects) holds many different colours.
    std::set<int> colours;
    for (int y = h / 2; y < h; y += 3)
        for (int x = 0; x < w; x += 3) {
            const unsigned char* p = at(x, y);
            // Keeps the top 5 bits of each channel, so faint noise does not count as new colours:
            // 200 and 207 both become 25.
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
        // The label's rectangle is cut at the picture's edges, since a smaller screenshot would
        // otherwise be read out of bounds.
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.yMax()) && y < h; ++y)
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.xMax()) && x < w; ++x) {
                const unsigned char* p = at(x, y);
                // The colour is scaled to 0..255 and may differ by less than 40 per channel, so a
                // full channel matches from 216 up.
                if (std::abs(p[0] - c.r * 255) < 40 && std::abs(p[1] - c.g * 255) < 40 &&
                    std::abs(p[2] - c.b * 255) < 40)
                    ++hits;
            }
        std::printf("%s label: %d pixels of the text colour\n", name, hits);
        if (hits < 400) {
            std::fprintf(stderr, "the %s label is missing\n", name);
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
