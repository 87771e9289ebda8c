/*
 * Turns RGBA pixels held bottom row first into PNG bytes, in memory or on disk. The disk path goes
 * through the in-memory encoder, so both refuse the same input.
 */
#include "engine/render/Png.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace engine {

std::vector<std::uint8_t> EncodePng(const std::vector<std::uint8_t>& rgba, int width, int height) {
    std::vector<std::uint8_t> out;
    // Widening to size_t before multiplying keeps the product out of int range trouble. Extra
    // bytes past the needed size are ignored; the empty result is what WritePng takes as failure.
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<std::size_t>(width) * height * 4) return out;
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    // PNG rows go top to bottom.
    std::vector<std::uint8_t> flipped(stride * height);
    for (int row = 0; row < height; ++row)
        std::copy_n(rgba.data() + (height - 1 - row) * stride, stride, flipped.data() + row * stride);
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* sink = static_cast<std::vector<std::uint8_t>*>(context);
            auto* bytes = static_cast<std::uint8_t*>(data);
            sink->insert(sink->end(), bytes, bytes + size);
        },
        &out, width, height, 4, flipped.data(), static_cast<int>(stride));
    return out;
}

bool WritePng(const std::string& path, const std::vector<std::uint8_t>& rgba, int width, int height) {
    std::vector<std::uint8_t> png = EncodePng(rgba, width, height);
    if (png.empty()) return false;
    // The deleter closes the file on both returns below and is not run when fopen gave null.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) return false;
    return std::fwrite(png.data(), 1, png.size(), file.get()) == png.size();
}

}  // namespace engine
