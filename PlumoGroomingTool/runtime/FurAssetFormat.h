#pragma once

#include "engine/storage/Result.h"

#include <filesystem>
#include <string_view>

namespace PlumoGroomingTool {

class FurContainer;

/// The file form of a fur asset: a CBOR document of type "PlumoFurAsset" holding every persisted field, with
/// the strands and clump guides of each layer as packed 228-byte GPU records (little-endian byte strings).
class FurAssetFormat {
public:
    /// Type name of the document ("PlumoFurAsset").
    static constexpr std::string_view TYPE_NAME = "PlumoFurAsset";
    /// Format version written; files of another version are refused.
    static constexpr int VERSION = 1;
    /// Card subdivisions a file may hold, per axis.
    static constexpr int MAX_CARD_SUBDIVISIONS = 256;

    /// Writes `container` to `file` atomically.
    static engine::Status save(const FurContainer& container, const std::filesystem::path& file);
    /// Reads `file` into `container`, a fresh asset. Every value is checked: a file that is not a fur asset
    /// of this version, or that holds values out of range, fails with a message saying where.
    static engine::Status load(const std::filesystem::path& file, FurContainer& container);
};

} // namespace PlumoGroomingTool
