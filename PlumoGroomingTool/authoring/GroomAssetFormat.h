#pragma once

#include "engine/storage/Result.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace PlumoGroomingTool {

class FurContainer;
class GroomContainer;

/// The file form of a groom asset, kept next to its fur asset (NAME.groom beside NAME.fur): a CBOR document
/// of type "PlumoGroomAsset" holding every persisted field, with the grooms of each layer and clump level as
/// packed 80-byte kernel records and permanently deleted strands as 228-byte records (little-endian byte
/// strings).
class GroomAssetFormat {
public:
    /// Document type of a groom asset file.
    static constexpr std::string_view TYPE_NAME = "PlumoGroomAsset";
    /// Format version this build reads and writes.
    static constexpr int VERSION = 1;
    /// Largest groom asset file read, in bytes.
    static constexpr std::size_t MAX_FILE_BYTES = std::size_t{256} << 20;

    /// Writes `groom` to `file` atomically. Fails, writing nothing, when its groom counts do not match `fur`.
    static engine::Status save(GroomContainer& groom, const FurContainer& fur,
                               const std::filesystem::path& file);
    /// Reads `file` into `groom`, a fresh asset. Every value is checked: a file that is not a regular file
    /// of at most `MAX_FILE_BYTES`, not a groom asset of this version, that holds values that are not finite,
    /// or whose layer, groom or clump counts do not match `fur`, fails with a message saying where.
    static engine::Status load(const std::filesystem::path& file, const FurContainer& fur,
                               GroomContainer& groom);
    /// Reads the bytes of a groom asset file into `groom`, a fresh asset, as `load` does; `name` names the
    /// source in messages.
    static engine::Status decode(std::span<const std::uint8_t> bytes, const std::string& name,
                                 const FurContainer& fur, GroomContainer& groom);
    /// Empty when the groom counts of `groom` match the layers and clump levels of `fur`; else why not.
    static std::string mismatch(GroomContainer& groom, const FurContainer& fur);
};

} // namespace PlumoGroomingTool
