// kestrune-icon: writes the game's icon as DIR/<size>x<size>/kestrune.png for each size given (run by
// the build with the installed sizes; the installed tree's icons and the window's icon are one drawing).

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/render/Png.h"
#include "src/frontend/GameIcon.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: kestrune-icon DIR SIZE...\n", stderr);
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size < 1 || size > 1024) {
            std::fprintf(stderr, "kestrune-icon: %s is not a size from 1 to 1024\n", argv[i]);
            return 2;
        }
        const std::filesystem::path folder =
            std::filesystem::path(argv[1]) / (std::to_string(size) + "x" + std::to_string(size));
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        // PNG rows are written from the bottom row up, as textures keep them.
        const std::vector<std::uint8_t> top = kestrune::DrawGameIcon(size);
        std::vector<std::uint8_t> rows(top.size());
        const std::size_t row = static_cast<std::size_t>(size) * 4;
        for (int y = 0; y < size; ++y)
            std::copy_n(top.begin() + static_cast<std::ptrdiff_t>(y * row), row,
                        rows.begin() + static_cast<std::ptrdiff_t>((size - 1 - y) * row));
        const std::string path = (folder / "kestrune.png").string();
        if (!engine::WritePng(path, rows, size, size)) {
            std::fprintf(stderr, "kestrune-icon: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
