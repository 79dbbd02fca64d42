#pragma once

#include <cstdint>
#include <filesystem>
#include <glm/vec4.hpp>
#include <vector>

namespace engine {

/// The pixels of one rendered frame: RGBA8, rows from the top of the image (as PNG stores them).
struct FrameCapture {
    int width = 0;
    int height = 0;
    /// width × height × 4 bytes, row 0 at the top.
    std::vector<std::uint8_t> pixels;

    bool empty() const { return pixels.empty(); }
    /// The colour of pixel (x, y), x from the left, y from the top; (0, 0, 0, 0) outside the image.
    glm::u8vec4 pixel(int x, int y) const;
    /// The same pixel in screen coordinates (origin at the bottom left), as positions on screen are given.
    glm::u8vec4 screenPixel(int x, int y) const { return pixel(x, height - 1 - y); }
    /// Writes the frame as a PNG file; logs an error and returns false when it cannot.
    bool savePng(const std::filesystem::path& path) const;
};

} // namespace engine
