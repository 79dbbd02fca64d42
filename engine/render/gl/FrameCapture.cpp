/*
 * Looks up single pixels of a captured frame and writes the whole frame as a PNG, both counting on
 * rows of width * 4 bytes without padding.
 */
#include "engine/render/gl/FrameCapture.h"

#include "engine/core/Log.h"

#include <stb_image_write.h>

namespace engine {

glm::u8vec4 FrameCapture::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height || empty()) {
        return glm::u8vec4(0);
    }
    // With width 4, pixel (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
    const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

bool FrameCapture::savePng(const std::filesystem::path& path) const {
    if (empty()) {
        Log::error(fmt::format("Cannot save {}: no frame was rendered.", path.string()));
        return false;
    }
    if (stbi_write_png(path.c_str(), width, height, 4, pixels.data(), width * 4) == 0) {
        Log::error(fmt::format("Could not write the PNG file {}.", path.string()));
        return false;
    }
    return true;
}

} // namespace engine
