#pragma once

#include "engine/render/Texture2D.h"
#include "engine/storage/Result.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace engine {

/// Image files into textures. Rows are turned over so that the image's bottom row is texture row 0
/// (v = 0), the convention of our texture coordinates.
class ImageLoader {
public:
    /// Largest width or height accepted, in pixels.
    static constexpr int kMaxSize = 16384;
    /// Largest image file read, in bytes.
    static constexpr std::size_t kMaxFileBytes = std::size_t{256} << 20;

    /// An RGBA32 texture named after the file's stem from the PNG file at `path`. A missing file fails
    /// with `StorageError::Missing`; a file that is not a readable image, or is larger than `kMaxSize`,
    /// with `StorageError::Unreadable`.
    static Result<std::shared_ptr<Texture2D>> loadPng(const std::filesystem::path& path);
    /// The same from encoded bytes (PNG, and the other formats the decoder reads); `name` names the texture
    /// and the errors.
    static Result<std::shared_ptr<Texture2D>> decode(std::span<const std::uint8_t> bytes,
                                                     const std::string& name);
};

} // namespace engine
