#pragma once

#include "PlumoGroomingTool/hair/HairCurves.h"
#include "engine/storage/Result.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace PlumoGroomingTool {

class HairContainer;

/// What a hair file holds: a stored asset, or curves to import (`asset` null).
struct HairSource {
    /// The stored asset.
    std::shared_ptr<HairContainer> asset;
    /// The curves, when the file is a curve file.
    HairCurves curves;
};

/// The file form of a curve-hair asset: a CBOR document of type "PlumoHairAsset" holding every persisted
/// field, the points as packed 48-byte kernel records (a little-endian byte string) and, for an asset with
/// colours, "pointColors" (3 float32 per point). Files without "pointColors", as written before assets had
/// colours, read as assets without colours.
class HairAssetFormat {
public:
    /// Document type of the file.
    static constexpr std::string_view TYPE_NAME = "PlumoHairAsset";
    /// Format version this code reads and writes.
    static constexpr int VERSION = 1;
    /// Largest hair asset file read, in bytes.
    static constexpr std::size_t MAX_FILE_BYTES = std::size_t{256} << 20;

    /// Writes `container` to `file` atomically.
    static engine::Status save(const HairContainer& container, const std::filesystem::path& file);
    /// Reads `file` into `container`, a fresh asset. A file that is not a regular file of at most
    /// `MAX_FILE_BYTES`, not a hair asset of this version, whose records are truncated or are not whole
    /// strands, or that holds non-finite or out-of-range values, fails with a message saying where.
    static engine::Status load(const std::filesystem::path& file, HairContainer& container);
    /// Reads the bytes of a hair asset file into `container`, a fresh asset, as `load` does; `name` names
    /// the source in messages.
    static engine::Status decode(std::span<const std::uint8_t> bytes, const std::string& name,
                                 HairContainer& container);
    /// A hair asset when `file` holds a "PlumoHairAsset" document (of any version, or damaged but still
    /// naming that type), else the curves of a curve file (`HairCurveFile`). A damaged asset fails with the
    /// asset's own fault, not as curves.
    static engine::Result<HairSource> loadAssetOrCurves(const std::filesystem::path& file);
};

} // namespace PlumoGroomingTool
