#include "src/frontend/GameIcon.h"

#include <gtest/gtest.h>

using namespace kestrune;

// At every installed size the icon is a rounded square with see-through corners, smooth edges, and
// the sight's orange and the bird's light feathers still there to tell it apart.
TEST(GameIcon, ReadableAtEverySize) {
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const std::vector<std::uint8_t> px = DrawGameIcon(size);
        ASSERT_EQ(px.size(), static_cast<std::size_t>(size) * size * 4);
        auto at = [&](int x, int y) { return &px[(static_cast<std::size_t>(y) * size + x) * 4]; };
        for (auto [x, y] : {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}})
            EXPECT_EQ(at(x, y)[3], 0) << size << " corner " << x << "," << y;
        EXPECT_EQ(at(size / 2, size / 2)[3], 255) << size;
        int partial = 0, orange = 0, light = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const std::uint8_t* p = at(x, y);
                partial += p[3] > 0 && p[3] < 255;
                orange += p[3] == 255 && p[0] > 180 && p[1] > 90 && p[1] < 170 && p[2] < 90;
                light += p[3] == 255 && p[0] > 200 && p[1] > 200 && p[2] > 170;
            }
        EXPECT_GT(partial, 0) << size;
        EXPECT_GT(orange, 0) << size;
        EXPECT_GT(light, size * size / 40) << size;
    }
}
