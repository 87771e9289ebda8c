#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

// Pixels that can be drawn: by 3D materials, UI images and raw images. The renderer uploads them
// when `version` changes; headless runs keep only the pixels.
struct Texture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4, first row at the bottom
    std::uint32_t version = 1;       // bump after changing the pixels
    bool filterNearest = false;
    bool repeat = false;  // tile beyond 0…1 (ground textures) instead of clamping
    // Renderer-owned GPU handle; 0 until uploaded.
    std::uint32_t gpuHandle = 0;
    std::uint32_t uploadedVersion = 0;  // renderer-owned: the version the GPU copy holds
    bool isRenderTarget = false;        // drawn by a camera; its pixels live only on the GPU
    // Renderer-owned: frees the GPU copy once the last texture holding it is gone.
    std::shared_ptr<void> gpuRelease;

    // Pixels made on first use: a texture may be handed out with its size and this set instead of
    // its pixels (pictures drawn in code that a run may never show). Whoever reads `rgba` (the
    // renderer's upload, a test) calls MakePixels() first, which runs it once.
    std::function<void(Texture&)> drawPixels;
    void MakePixels() {
        if (!drawPixels) return;
        auto draw = std::move(drawPixels);
        drawPixels = nullptr;
        draw(*this);
        ++version;
    }
};

// A texture a camera draws into (overhead maps). Headless it stays blank.
struct RenderTexture : Texture {
    RenderTexture(int w, int h) {
        width = w;
        height = h;
        isRenderTarget = true;
    }
    std::uint32_t framebuffer = 0;  // renderer-owned
    std::uint32_t depthBuffer = 0;  // renderer-owned
};

// A region of a texture, as UI images and sprites use it.
struct Sprite {
    std::shared_ptr<Texture> texture;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

}  // namespace engine
