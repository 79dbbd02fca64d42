/*
 * Turns the bytes of a curve file into checked `HairCurves` and writes curves back out in either
 * format. Loading caps the file size, then the first four bytes choose between the binary reader
 * and the document reader. The binary reader validates its counts, splits the flat arrays into
 * strands and hands them to `resample`, which gives every strand the same point count; the
 * document reader expects strands that already share one. Faults found in either reader travel as
 * exceptions, which `decode` turns into a failed result naming the source. The save functions lay
 * out what the matching reader expects, so a layout change must be made on both sides.
 */
#include "PlumoGroomingTool/hair/HairCurveFile.h"

#include "PlumoGroomingTool/hair/HairContainer.h"
#include "engine/storage/AtomicFile.h"
#include "engine/storage/Document.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace PlumoGroomingTool {

namespace {

using nlohmann::json;

// Values are copied between file bytes and variables with memcpy and no byte swapping, so on a
// big-endian machine every count and float would come out wrong.
static_assert(std::endian::native == std::endian::little, "curve files are read in the machine's byte order");

constexpr std::uint32_t HAS_SEGMENTS = 1;
constexpr std::uint32_t HAS_POINTS = 2;
constexpr std::uint32_t HAS_THICKNESS = 4;
constexpr std::uint32_t HAS_TRANSPARENCY = 8;
constexpr std::uint32_t HAS_COLOR = 16;
// An array of four characters without a terminator, so `sizeof SIGNATURE` is exactly the four
// bytes compared in `decode` and written by `saveHairFormat`.
constexpr char SIGNATURE[4] = {'H', 'A', 'I', 'R'};

// Carries a reason up from any depth of the readers; `decode` catches it and reports `Unreadable`
// with the text.
struct CurveError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// Reads little-endian values from a byte range, failing with "truncated" past its end.
class Reader {
public:
    // Keeps a view, not a copy: the bytes must outlive the reader.
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // Copies `sizeof(T)` raw bytes, so T must be trivially copyable. Going through `take` means
    // the value may start at an unaligned offset.
    template <class T>
    T read(std::string_view what) {
        T value;
        take(&value, sizeof value, what);
        return value;
    }
    void take(void* out, std::uint64_t size, std::string_view what) {
        // `offset_` never passes the end, so the subtraction cannot wrap, whereas `offset_ + size`
        // could for a huge size. With 10 bytes left, a request for 12 reports 2 missing and leaves
        // the offset where it was.
        if (size > bytes_.size() - offset_) {
            throw CurveError(fmt::format("the file is truncated in the {} ({} bytes missing)", what,
                                         size - (bytes_.size() - offset_)));
        }
        std::memcpy(out, bytes_.data() + offset_, static_cast<std::size_t>(size));
        offset_ += static_cast<std::size_t>(size);
    }
    std::uint64_t remaining() const { return bytes_.size() - offset_; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t offset_ = 0;
};

// Throws at the first NaN or infinity. The reported index counts floats, not points: for 3-float
// points, value 7 is the y of point 2.
void checkFinite(std::span<const float> values, std::string_view what) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!std::isfinite(values[i])) {
            throw CurveError(fmt::format("{} value {} is {}, not a finite number", what, i, values[i]));
        }
    }
}

// Exactly `MAX_POINTS` (4,194,304) still passes. The count is 64-bit so that callers can pass a
// product that would overflow 32 bits.
void checkPointCount(std::uint64_t points) {
    if (points > HairCurveFile::MAX_POINTS) {
        throw CurveError(fmt::format("the curves would have {} points, more than the {} allowed", points,
                                     HairCurveFile::MAX_POINTS));
    }
}

// Reads header, counts and arrays strictly in file order, because the reader only moves forward.
// The header fields add up to 4 + 5 × 4 + 4 + 12 + 88 = 128 bytes, so the arrays begin right after
// `info`.
HairCurves readHairFormat(std::span<const std::uint8_t> bytes) {
    Reader reader(bytes);
    char signature[4];
    reader.take(signature, sizeof signature, "header");
    const auto strands = reader.read<std::uint32_t>("header");
    const auto points = reader.read<std::uint32_t>("header");
    const auto flags = reader.read<std::uint32_t>("header");
    const auto defaultSegments = reader.read<std::uint32_t>("header");
    const auto defaultThickness = reader.read<float>("header");
    reader.read<float>("header");                // default transparency: not drawn
    reader.read<std::array<float, 3>>("header"); // default colour: not drawn
    char info[88];
    reader.take(info, sizeof info, "header");
    if (strands == 0 || points == 0) {
        throw CurveError("the file holds no curves");
    }
    if ((flags & HAS_POINTS) == 0) {
        throw CurveError("the file has no points array");
    }
    // Every array must fit in what is left of the file before anything is allocated for it.
    const std::uint64_t pointsBytes = std::uint64_t{points} * 12;
    // The sum is done in 64 bits, as 32-bit counts times 12 could wrap and pass the test. For
    // example, 2 strands and 10 points with segments, points and thickness need 4 + 120 + 40 = 164
    // bytes.
    const std::uint64_t needed = ((flags & HAS_SEGMENTS) != 0 ? std::uint64_t{strands} * 2 : 0) +
                                 pointsBytes +
                                 ((flags & HAS_THICKNESS) != 0 ? std::uint64_t{points} * 4 : 0) +
                                 ((flags & HAS_TRANSPARENCY) != 0 ? std::uint64_t{points} * 4 : 0) +
                                 ((flags & HAS_COLOR) != 0 ? pointsBytes : 0);
    if (needed > reader.remaining()) {
        throw CurveError(
            fmt::format("the file is truncated: its counts need {} bytes after the header, it has {}", needed,
                        reader.remaining()));
    }
    // This also bounds the strand count when there is no segments array, since `needed` does not
    // include strands then. The points are known to fit in the file, so `strands` is limited
    // before the vectors sized by it are allocated.
    if (std::uint64_t{strands} * 2 > points) {
        throw CurveError(fmt::format("{} strands cannot have the header's {} points (two at least each)",
                                     strands, points));
    }
    std::vector<std::uint16_t> segments(strands, 0);
    // The segments array wins over the header's default. A default must fit the 16-bit entries; a
    // default of 0 gets through here but is refused by the loop below.
    if ((flags & HAS_SEGMENTS) != 0) {
        reader.take(segments.data(), std::uint64_t{strands} * 2, "segments");
    } else if (defaultSegments > 0xFFFFu) {
        throw CurveError(fmt::format("the default segment count {} is too large", defaultSegments));
    } else {
        std::fill(segments.begin(), segments.end(), static_cast<std::uint16_t>(defaultSegments));
    }
    std::uint64_t total = 0;
    // Each strand has one point more than it has segments: counts of 3 and 5 give 4 + 6 = 10
    // points. The total must equal the header's count, or `split` would run past the arrays or
    // leave points over.
    for (std::size_t s = 0; s < segments.size(); ++s) {
        if (segments[s] == 0) {
            throw CurveError(fmt::format("strand {} has no segments", s));
        }
        total += std::uint64_t{segments[s]} + 1;
    }
    if (total != points) {
        throw CurveError(fmt::format("the strands have {} points in all, the header says {}", total, points));
    }
    std::vector<float> coordinates(std::size_t{points} * 3);
    reader.take(coordinates.data(), pointsBytes, "points");
    checkFinite(coordinates, "point coordinate");
    float width = defaultThickness;
    if ((flags & HAS_THICKNESS) != 0) {
        std::vector<float> thickness(points);
        reader.take(thickness.data(), std::uint64_t{points} * 4, "thickness");
        checkFinite(thickness, "thickness");
        // The asset has one width, so the thicknesses are averaged: 0.1 and 0.3 give 0.2. Summing
        // in double keeps small values from being lost in a sum over millions of points.
        double sum = 0.0;
        for (const float value : thickness) {
            sum += value;
        }
        width = static_cast<float>(sum / points);
    }
    std::vector<float> colorValues;
    if ((flags & HAS_TRANSPARENCY) != 0) {
        // The values are dropped, but they have to be consumed: the colours follow them, and
        // skipping this read would take transparencies for colours.
        std::vector<float> transparency(points); // not drawn: strips are opaque
        reader.take(transparency.data(), std::uint64_t{points} * 4, "transparency");
    }
    if ((flags & HAS_COLOR) != 0) {
        colorValues.resize(std::size_t{points} * 3);
        reader.take(colorValues.data(), pointsBytes, "colours");
        checkFinite(colorValues, "colour");
    }
    // Every strand is resampled to the longest one's point count (at most MAX_POINTS_PER_STRAND).
    const std::uint64_t longest = *std::max_element(segments.begin(), segments.end()) + std::uint64_t{1};
    // Checks the size after resampling, not the file's own count, because short strands grow to
    // the longest. A million strands whose longest has 5 points would become 5,000,000 points and
    // are refused, however few points the others have.
    checkPointCount(strands * std::min<std::uint64_t>(longest, HairContainer::MAX_POINTS_PER_STRAND));
    // Cuts a flat array of three floats per point into strands of `segments[s] + 1` values. It
    // serves coordinates and colours alike, which keeps the two matched point for point.
    const auto split = [&](const std::vector<float>& values) {
        std::vector<std::vector<glm::vec3>> strandValues(strands);
        std::size_t next = 0;
        for (std::size_t s = 0; s < strandValues.size(); ++s) {
            strandValues[s].resize(std::size_t{segments[s]} + 1);
            for (glm::vec3& value : strandValues[s]) {
                value = {values[3 * next], values[3 * next + 1], values[3 * next + 2]};
                ++next;
            }
        }
        return strandValues;
    };
    const auto curves = split(coordinates);
    const auto colors = colorValues.empty() ? std::vector<std::vector<glm::vec3>>{} : split(colorValues);
    HairCurves result = HairCurveFile::resample(curves, colors);
    // The header's default thickness has not been checked for finiteness, and an average may be
    // zero or negative; such widths become 0, which stands for no suggested width.
    result.width = std::isfinite(width) && width > 0.0f ? width : 0.0f;
    return result;
}

// Copies a byte string into whole values of T and checks them as plain floats, so `floatsPerValue`
// must be the number of floats in T. For `glm::vec3`, 24 bytes give 2 values and 25 bytes are
// refused. An empty string is accepted; the caller decides whether that is allowed.
template <class T>
std::vector<T> readPacked(const json& body, std::string_view key, std::size_t floatsPerValue) {
    const auto it = body.find(key);
    if (it == body.end() || !it->is_binary()) {
        throw CurveError(fmt::format("{} is missing or not a byte string", key));
    }
    const auto& bytes = it->get_binary();
    if (bytes.size() % sizeof(T) != 0) {
        throw CurveError(fmt::format("{} is truncated: {} bytes are not whole values of {} bytes", key,
                                     bytes.size(), sizeof(T)));
    }
    std::vector<T> values(bytes.size() / sizeof(T));
    if (!values.empty()) {
        std::memcpy(values.data(), bytes.data(), bytes.size());
    }
    checkFinite({reinterpret_cast<const float*>(values.data()), values.size() * floatsPerValue}, key);
    return values;
}

// Validates a decoded document field by field. Nothing is resampled here, so the strands must
// already have a common point count within the asset's limits.
HairCurves readCurvesDocument(const json& body) {
    if (!body.is_object()) {
        throw CurveError("the body is not a record");
    }
    HairCurves curves;
    const auto count = body.find("pointsPerStrand");
    if (count == body.end() || !count->is_number_integer()) {
        throw CurveError("pointsPerStrand is missing or not an integer");
    }
    // Read as 64 bits so that the range check sees the full number: 4294967298 cut to 32 bits
    // would turn into a valid 2.
    const auto perStrand = count->get<std::int64_t>();
    if (perStrand < HairContainer::MIN_POINTS_PER_STRAND ||
        perStrand > HairContainer::MAX_POINTS_PER_STRAND) {
        throw CurveError(fmt::format("pointsPerStrand is {}, not {} to {}", perStrand,
                                     HairContainer::MIN_POINTS_PER_STRAND,
                                     HairContainer::MAX_POINTS_PER_STRAND));
    }
    curves.pointsPerStrand = static_cast<int>(perStrand);
    curves.points = readPacked<glm::vec3>(body, "points", 3);
    checkPointCount(curves.points.size());
    curves.uvs = readPacked<glm::vec2>(body, "uvs", 2);
    // The remainder test catches a partial last strand: 10 points in strands of 4 leave 2 over. No
    // points at all is a fault too, although 0 divides evenly.
    if (curves.points.empty() ||
        curves.points.size() % static_cast<std::size_t>(curves.pointsPerStrand) != 0) {
        throw CurveError(fmt::format("{} points are not whole strands of {}", curves.points.size(),
                                     curves.pointsPerStrand));
    }
    if (!curves.uvs.empty() && curves.uvs.size() != curves.points.size()) {
        throw CurveError(fmt::format("{} uvs for {} points", curves.uvs.size(), curves.points.size()));
    }
    // Unlike points and uvs, the colours may be left out. If the key is present it must still hold
    // a byte string.
    if (body.contains("colors")) {
        curves.colors = readPacked<glm::vec3>(body, "colors", 3);
    }
    if (!curves.colors.empty() && curves.colors.size() != curves.points.size()) {
        throw CurveError(fmt::format("{} colors for {} points", curves.colors.size(), curves.points.size()));
    }
    const auto width = body.find("width");
    if (width == body.end() || !width->is_number() || !std::isfinite(width->get<double>()) ||
        width->get<double>() < 0.0) {
        throw CurveError("width is missing or not a finite number of 0 or more");
    }
    curves.width = width->get<float>();
    return curves;
}

} // namespace

// A failed read keeps the storage layer's error kind, so callers can tell it from contents that
// could not be decoded.
engine::Result<HairCurves> HairCurveFile::load(const std::filesystem::path& file) {
    const auto bytes = engine::AtomicFile::read(file, MAX_FILE_BYTES);
    if (!bytes) {
        return engine::Result<HairCurves>::failure(
            bytes.kind(),
            fmt::format("Plumo error: Could not read the curves {}: {}", file.string(), bytes.error()));
    }
    return decode(bytes.value(), file.string());
}

engine::Result<HairCurves> HairCurveFile::decode(std::span<const std::uint8_t> bytes,
                                                 const std::string& name) {
    const auto fail = [&](engine::StorageError kind, std::string_view reason) {
        return engine::Result<HairCurves>::failure(
            kind, fmt::format("Plumo error: Could not read the curves {}: {}", name, reason));
    };
    try {
        // The length is tested first so that the comparison stays inside a shorter input. Without
        // the signature the bytes are treated as a document.
        if (bytes.size() >= sizeof SIGNATURE && std::memcmp(bytes.data(), SIGNATURE, sizeof SIGNATURE) == 0) {
            return readHairFormat(bytes);
        }
        auto document = engine::decodeDocument(bytes, name, CURVES_TYPE_NAME, CURVES_VERSION,
                                               {.maxBytes = MAX_FILE_BYTES, .structure = {.maxDepth = 4}});
        if (!document) {
            return fail(document.kind(), document.error());
        }
        // Returning from inside the try block matters: `CurveError`, JSON access errors and failed
        // allocations thrown while reading all end in the handler below rather than in the caller.
        return readCurvesDocument(document->body);
    } catch (const std::exception& error) {
        return fail(engine::StorageError::Unreadable, error.what());
    }
}

// Stores the arrays as raw float bytes without checking them, so the curves must already meet the
// rules of `readCurvesDocument` to be loadable again. Empty uvs are still written, as an empty
// byte string, because the reader requires that key.
engine::Status HairCurveFile::saveCurves(const HairCurves& curves, const std::filesystem::path& file) {
    const auto packed = [](const auto& values) {
        const auto* first = reinterpret_cast<const std::uint8_t*>(values.data());
        return json::binary(std::vector<std::uint8_t>(first, first + values.size() * sizeof(values[0])));
    };
    json body = {{"pointsPerStrand", curves.pointsPerStrand},
                 {"points", packed(curves.points)},
                 {"uvs", packed(curves.uvs)},
                 {"width", curves.width},
                 {"colors", packed(curves.colors)}};
    return engine::saveDocument(file, {std::string(CURVES_TYPE_NAME), CURVES_VERSION, std::move(body)});
}

engine::Status HairCurveFile::saveHairFormat(std::span<const std::vector<glm::vec3>> strands, float thickness,
                                             const std::filesystem::path& file,
                                             std::span<const std::vector<glm::vec3>> colors) {
    // The header is a fixed block; everything after it is appended.
    std::vector<std::uint8_t> bytes(HAIR_HEADER_SIZE, 0);
    std::size_t at = 0;
    // Writes at `at` and grows the buffer only when needed, so header fields overwrite the zeros
    // already there while later values are appended. Taking the value by reference keeps
    // `SIGNATURE` an array, so its four characters are copied and not a pointer.
    const auto put = [&bytes, &at](const auto& value) {
        if (bytes.size() < at + sizeof value) {
            bytes.resize(at + sizeof value);
        }
        std::memcpy(bytes.data() + at, &value, sizeof value);
        at += sizeof value;
    };
    std::uint32_t points = 0;
    for (const auto& strand : strands) {
        points += static_cast<std::uint32_t>(strand.size());
    }
    put(SIGNATURE);
    put(static_cast<std::uint32_t>(strands.size()));
    put(points);
    // The flags come to 1 + 2 + 4 = 7 without colours and 23 with them. They must match the arrays
    // written below, as the reader derives its offsets from them.
    put(HAS_SEGMENTS | HAS_POINTS | HAS_THICKNESS | (colors.empty() ? 0u : HAS_COLOR));
    put(std::uint32_t{0});
    put(thickness);
    put(1.0f);
    put(std::array<float, 3>{1.0f, 1.0f, 1.0f});
    // The fields so far end at byte 40; the jump leaves the 88-byte information text as zeros.
    at = HAIR_HEADER_SIZE;
    for (const auto& strand : strands) {
        // Stores segments, not points: a strand of 5 points is written as 4.
        put(static_cast<std::uint16_t>(strand.empty() ? 0 : strand.size() - 1));
    }
    for (const auto& strand : strands) {
        for (const glm::vec3& point : strand) {
            put(point);
        }
    }
    for (std::uint32_t i = 0; i < points; ++i) {
        put(thickness);
    }
    // Colours come last, where the reader looks for them. They need one entry per point, in the
    // order of `strands`.
    for (const auto& strand : colors) {
        for (const glm::vec3& color : strand) {
            put(color);
        }
    }
    return engine::AtomicFile::write(file, bytes);
}

HairCurves HairCurveFile::resample(std::span<const std::vector<glm::vec3>> strands,
                                   std::span<const std::vector<glm::vec3>> colors) {
    std::size_t count = 0;
    for (const auto& strand : strands) {
        count = std::max(count, strand.size());
    }
    // Strands of 3 and 5 points give a count of 5; a strand of 1000 brings the count only to the
    // cap of 256, and is itself thinned out by the code below.
    count = std::min<std::size_t>(count, HairContainer::MAX_POINTS_PER_STRAND);
    HairCurves curves;
    // Without a strand of two points there is no direction to interpolate along; the result stays
    // empty with `pointsPerStrand` 0.
    if (count < 2) {
        return curves;
    }
    const bool colored = !colors.empty();
    curves.pointsPerStrand = static_cast<int>(count);
    curves.points.reserve(strands.size() * count);
    curves.colors.reserve(colored ? strands.size() * count : 0);
    for (std::size_t s = 0; s < strands.size(); ++s) {
        const auto& strand = strands[s];
        const std::span<const glm::vec3> color =
            colored ? std::span<const glm::vec3>(colors[s]) : std::span<const glm::vec3>{};
        // Resampled point i lies at t between points segment − 1 and segment of the strand.
        const auto put = [&](std::size_t segment, float t) {
            curves.points.push_back(glm::mix(strand[segment - 1], strand[segment], t));
            if (colored) {
                curves.colors.push_back(glm::mix(color[segment - 1], color[segment], t));
            }
        };
        // A strand too short to interpolate is filled with copies of its point, or of the origin
        // when empty, so that strand s still starts at index s × count.
        if (strand.size() < 2) {
            const glm::vec3 point = strand.empty() ? glm::vec3(0.0f) : strand[0];
            curves.points.insert(curves.points.end(), count, point);
            if (colored) {
                curves.colors.insert(curves.colors.end(), count, color.empty() ? glm::vec3(0.0f) : color[0]);
            }
            continue;
        }
        // A strand that already has the right count is copied as it is, so it keeps its own point
        // spacing.
        if (strand.size() == count) {
            curves.points.insert(curves.points.end(), strand.begin(), strand.end());
            if (colored) {
                curves.colors.insert(curves.colors.end(), color.begin(), color.end());
            }
            continue;
        }
        // `along[i]` is the distance from the root to point i, measured along the strand. Points
        // at x = 0, 1 and 3 give 0, 1, 3; resampled to 5 points the targets are 0, 0.75, 1.5, 2.25
        // and 3. Target 1.5 falls in segment 2 at t = (1.5 − 1) / 2 = 0.25, which is x = 1.5.
        std::vector<float> along(strand.size(), 0.0f);
        for (std::size_t i = 1; i < strand.size(); ++i) {
            along[i] = along[i - 1] + glm::distance(strand[i], strand[i - 1]);
        }
        // Kept across the loop because the targets do not decrease, so one forward pass over the
        // strand is enough.
        std::size_t segment = 1;
        for (std::size_t i = 0; i < count; ++i) {
            const float target = along.back() * static_cast<float>(i) / static_cast<float>(count - 1);
            while (segment + 1 < strand.size() && along[segment] < target) {
                ++segment;
            }
            // Coincident points give a segment of length 0, where t is 0 instead of a division by
            // zero. The clamp absorbs rounding at the tip, which could otherwise overshoot the
            // last point.
            const float length = along[segment] - along[segment - 1];
            put(segment,
                length > 0.0f ? std::clamp((target - along[segment - 1]) / length, 0.0f, 1.0f) : 0.0f);
        }
    }
    return curves;
}

} // namespace PlumoGroomingTool
