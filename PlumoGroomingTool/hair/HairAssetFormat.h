#pragma once

#include "engine/storage/Result.h"

#include <filesystem>
#include <string_view>

namespace PlumoGroomingTool {

class HairContainer;

/// The file form of a curve-hair asset: a CBOR document of type "PlumoHairAsset" holding every persisted
/// field, the points as packed 48-byte GPU records (a little-endian byte string).
class HairAssetFormat {
public:
    /// Document type of the file.
    static constexpr std::string_view TYPE_NAME = "PlumoHairAsset";
    /// Format version this code reads and writes.
    static constexpr int VERSION = 1;

    /// Writes `container` to `file` atomically.
    static engine::Status save(const HairContainer& container, const std::filesystem::path& file);
    /// Reads `file` into `container`, a fresh asset. A file that is not a hair asset of this version, whose
    /// records are truncated or are not whole strands, or that holds non-finite or out-of-range values,
    /// fails with a message saying where.
    static engine::Status load(const std::filesystem::path& file, HairContainer& container);
};

} // namespace PlumoGroomingTool
