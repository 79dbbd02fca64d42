/*
 * Turns encoded image bytes into an RGBA32 texture. The file path only adds a size-capped read and
 * then shares the in-memory path. There the checks go from cheap to costly: byte count, PNG chunk
 * lengths, the header's dimensions, then the full decode. Failures come back as a Result whose
 * text names the image.
 */
#include "engine/assets/ImageLoader.h"

#include "engine/storage/AtomicFile.h"

#include <cstring>
#include <fmt/format.h>
#include <limits>
#include <optional>
#include <stb_image.h>

namespace engine {
namespace {

/// Why a PNG's chunk list does not fit its bytes; nothing when it fits or the bytes are not a PNG. The
/// decoder reserves memory by the lengths the chunks declare before it reads them, so a few corrupt bytes
/// could otherwise ask for gigabytes.
std::optional<std::string> pngChunkError(std::span<const std::uint8_t> bytes) {
    constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < sizeof kSignature || std::memcmp(bytes.data(), kSignature, sizeof kSignature) != 0) {
        return std::nullopt;
    }
    std::size_t at = sizeof kSignature;
    // `at` is the start of a chunk: 4 length bytes, 4 type bytes, the data, 4 checksum bytes.
    // Requiring those 12 bytes here also keeps the subtraction below from wrapping.
    while (at + 12 <= bytes.size()) {
        const std::uint32_t length = (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
                                     (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
        if (length > bytes.size() - at - 12) {
            return "a chunk runs past the end of the file";
        }
        if (std::memcmp(bytes.data() + at + 4, "IEND", 4) == 0) {
            return std::nullopt;
        }
        // Stays within the data because `length` was checked above. A first chunk with 13 data
        // bytes moves `at` from 8 to 33.
        at += 12 + std::size_t{length};
    }
    return "the file ends before its last chunk";
}

} // namespace

Result<std::shared_ptr<Texture2D>> ImageLoader::loadPng(const std::filesystem::path& path) {
    auto bytes = AtomicFile::read(path, kMaxFileBytes);
    if (!bytes) {
        return Result<std::shared_ptr<Texture2D>>::failure(bytes.kind(), bytes.error());
    }
    return decode(bytes.value(), path.stem().string());
}

Result<std::shared_ptr<Texture2D>> ImageLoader::decode(std::span<const std::uint8_t> bytes,
                                                       const std::string& name) {
    auto failure = [&](const std::string& reason) {
        return Result<std::shared_ptr<Texture2D>>::failure(
            StorageError::Unreadable, fmt::format("The image \"{}\" cannot be read: {}.", name, reason));
    };
    // stb_image takes the length as an int, so a larger count would not survive the cast below.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return failure(bytes.empty() ? "it is empty" : "it is too large");
    }
    if (const auto error = pngChunkError(bytes)) {
        return failure(*error);
    }
    const int length = static_cast<int>(bytes.size());
    int width = 0;
    int height = 0;
    int channels = 0;
    if (!stbi_info_from_memory(bytes.data(), length, &width, &height, &channels)) {
        return failure(stbi_failure_reason());
    }
    // Checked before decoding, which bounds the decoded pixels to 16384 x 16384 x 4 bytes, or 1
    // GiB.
    if (width < 1 || height < 1 || width > kMaxSize || height > kMaxSize) {
        return failure(fmt::format("its size {} x {} is outside 1 to {} pixels", width, height, kMaxSize));
    }
    // The last argument forces four channels; `channels` still receives the file's own count, so
    // it must not be used for the row size.
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), length, &width, &height, &channels, 4);
    if (!pixels) {
        return failure(stbi_failure_reason());
    }
    auto texture = std::make_shared<Texture2D>(width, height, TextureFormat::RGBA32);
    texture->name = name;
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        // With height 3, texture rows 0, 1, 2 take image rows 2, 1, 0.
        std::memcpy(texture->data().data() + static_cast<std::size_t>(y) * row,
                    pixels + static_cast<std::size_t>(height - 1 - y) * row, row);
    }
    stbi_image_free(pixels);
    texture->apply();
    return texture;
}

} // namespace engine
