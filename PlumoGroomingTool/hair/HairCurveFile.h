#pragma once

#include "PlumoGroomingTool/hair/HairCurves.h"
#include "engine/storage/Result.h"

#include <cstdint>
#include <filesystem>
#include <glm/glm.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace PlumoGroomingTool {

/// Reads and writes the curve files curve hair is imported from.
///
/// Two formats, told apart by their first bytes:
/// - The published `.hair` binary format: a 128-byte little-endian header ("HAIR", strand count, point count,
///   a bit field of the arrays present — 1 segments, 2 points, 4 thickness, 8 transparency, 16 colour — the
///   default segment count, thickness, transparency and colour, and an 88-byte information text), then the
///   arrays in that order: 16-bit segment counts per strand, 3 floats per point, a float per point, a float
///   per point, 3 floats per point. A strand of s segments has s + 1 points. The colour array, when present,
///   becomes the curves' colours; the header's default colour is not read.
/// - Our own CBOR curve document of type "PlumoHairCurves": "pointsPerStrand", "points" (3 float32 per
///   point), "uvs" (2 float32 per point, or empty), "width", and optionally "colors" (3 float32 per point,
///   or empty).
///
/// Strands of different lengths are resampled, evenly along their length, to the largest point count of
/// the file (at most `HairContainer::MAX_POINTS_PER_STRAND`).
class HairCurveFile {
public:
    /// Document type of our own curve file.
    static constexpr std::string_view CURVES_TYPE_NAME = "PlumoHairCurves";
    /// Its format version.
    static constexpr int CURVES_VERSION = 1;
    /// Size of the `.hair` header.
    static constexpr std::size_t HAIR_HEADER_SIZE = 128;
    /// Largest curve file read, in bytes.
    static constexpr std::size_t MAX_FILE_BYTES = std::size_t{256} << 20;
    /// Most points the curves of a file may have once resampled.
    static constexpr std::uint64_t MAX_POINTS = std::uint64_t{1} << 22;

    /// The curves of `file` in either format. A file that is not a regular file of at most
    /// `MAX_FILE_BYTES`, is truncated, whose counts do not add up or overflow, holds non-finite values, has a
    /// strand without segments, or whose curves would have more than `MAX_POINTS` points once resampled
    /// fails with a message saying why.
    static engine::Result<HairCurves> load(const std::filesystem::path& file);
    /// The curves held by `bytes`, the contents of a curve file, as `load` reads them; `name` names the
    /// source in messages.
    static engine::Result<HairCurves> decode(std::span<const std::uint8_t> bytes, const std::string& name);
    /// Writes `curves` as a "PlumoHairCurves" document, atomically.
    static engine::Status saveCurves(const HairCurves& curves, const std::filesystem::path& file);
    /// Writes `strands` as a `.hair` file with a segments array, points and one thickness for all points,
    /// and a colour array when `colors` (the strands' colours, point for point) is not empty.
    static engine::Status saveHairFormat(std::span<const std::vector<glm::vec3>> strands, float thickness,
                                         const std::filesystem::path& file,
                                         std::span<const std::vector<glm::vec3>> colors = {});
    /// Strands of any lengths (at least two points each) resampled evenly along their length to the
    /// largest count among them, capped at `HairContainer::MAX_POINTS_PER_STRAND`. `colors`, when not empty,
    /// holds a colour per point of every strand and is resampled the same way.
    static HairCurves resample(std::span<const std::vector<glm::vec3>> strands,
                               std::span<const std::vector<glm::vec3>> colors = {});
};

} // namespace PlumoGroomingTool
