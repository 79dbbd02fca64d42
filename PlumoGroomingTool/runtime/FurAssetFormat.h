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

/// The file form of a fur asset: a CBOR document of type "PlumoFurAsset" holding every persisted field, with
/// the strands and clump guides of each layer as packed 228-byte kernel records (little-endian byte strings).
class FurAssetFormat {
public:
    /// Type name of the document ("PlumoFurAsset").
    static constexpr std::string_view TYPE_NAME = "PlumoFurAsset";
    /// Format version written; files of another version are refused.
    static constexpr int VERSION = 1;
    /// Card subdivisions a file may hold, per axis.
    static constexpr int MAX_CARD_SUBDIVISIONS = 256;
    /// Largest fur asset file read, in bytes.
    static constexpr std::size_t MAX_FILE_BYTES = std::size_t{256} << 20;
    /// Memory one fur mesh vertex takes when the fur is drawn: its vertex arrays in the mesh, its record in
    /// the vertex buffer, and half a simulation node with its rest position (a node per two vertices).
    static constexpr std::uint64_t BYTES_PER_VERTEX = 224;
    /// Memory one fur mesh triangle takes: its indices in the index list, the mesh and the index buffer,
    /// and its records in the culling and visible-triangle buffers.
    static constexpr std::uint64_t BYTES_PER_TRIANGLE = 76;
    /// Memory the record of one strand or clump guide takes: in the layer's array and in its buffer.
    static constexpr std::uint64_t BYTES_PER_STRAND = 456;
    /// Memory one row of a clump guide takes in the clump positions.
    static constexpr std::uint64_t BYTES_PER_CLUMP_POINT = 16;
    /// Most memory the fur mesh and simulation of one asset may take (`footprintBytes`).
    static constexpr std::uint64_t MAX_FOOTPRINT_BYTES = std::uint64_t{512} << 20;

    /// Writes `container` to `file` atomically.
    static engine::Status save(const FurContainer& container, const std::filesystem::path& file);
    /// Reads `file` into `container`, a fresh asset. Every value is checked: a file that is not a fur asset
    /// of this version, that holds values out of range, or whose fur would take more than
    /// `MAX_FOOTPRINT_BYTES` to draw, fails with a message saying where.
    static engine::Status load(const std::filesystem::path& file, FurContainer& container);
    /// Reads the bytes of a fur asset file into `container`, a fresh asset, as `load` does; `name` names
    /// the source in messages.
    static engine::Status decode(std::span<const std::uint8_t> bytes, const std::string& name,
                                 FurContainer& container);
    /// The memory drawing `container` takes, worked out from its layers before anything is built: for each
    /// layer, strands × (card vertices × `BYTES_PER_VERTEX` + card triangles × `BYTES_PER_TRIANGLE` +
    /// `BYTES_PER_STRAND`), and for each of its clump levels, guides × (card rows × `BYTES_PER_CLUMP_POINT`
    /// + `BYTES_PER_STRAND`).
    static std::uint64_t footprintBytes(const FurContainer& container);
    /// Empty when `footprintBytes` is within `MAX_FOOTPRINT_BYTES`; else why the fur cannot be drawn.
    static std::string footprintFault(const FurContainer& container);
};

} // namespace PlumoGroomingTool
