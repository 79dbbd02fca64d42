/*
 * Turns glTF 2.0 data, text or binary, into a GltfModel and can place the result in the scene.
 * Bytes first pass a nesting check and a table of property checks on the raw JSON, then tinygltf
 * parses them through size-limited file callbacks, and a one-shot Converter builds the result. The
 * Converter reads numbers through range-checked views and mirrors x on the way, so later stages
 * work in engine space. Its stages share state and run in a fixed order, because each looks up
 * what earlier ones stored. Bad input is thrown as Invalid from whatever depth finds it, and
 * decode turns that into a failed Result.
 */
#include "engine/assets/GltfLoader.h"

#include "engine/anim/AnimationClip.h"
#include "engine/assets/ImageLoader.h"
#include "engine/assets/JsonLimits.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture2D.h"
#include "engine/storage/AtomicFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <tiny_gltf.h>

namespace engine {
namespace {

/// Why the file cannot be used. Thrown only inside this file and turned into a failed result by `decode`.
struct Invalid {
    // Worded as a clause without capital or full stop, because decode sets it after "cannot be
    // read: " and adds the full stop itself.
    std::string reason;
};

// Being noreturn, it lets callers dereference a pointer straight after an "if (!pointer)
// fail(...)" check. The format string is checked at compile time, so text taken from the file has
// to be passed as an argument, as in fail("{}", text).
template <class... Args>
[[noreturn]] void fail(fmt::format_string<Args...> format, Args&&... args) {
    throw Invalid{fmt::format(format, std::forward<Args>(args)...)};
}

// Bounds-checked lookup for indices that come from the file. The -1 that tinygltf uses for an
// absent reference gives null just like an index past the end, so callers for whom absence is
// legal test for a negative index first. The pointer goes stale when the list grows.
template <class T>
const T* item(const std::vector<T>& list, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < list.size()
               ? &list[static_cast<std::size_t>(index)]
               : nullptr;
}

// ---- Numbers in buffers ----

/// The component types an accessor may use.
enum class Numbers {
    Float,        ///< 32-bit floats
    FloatOrUnorm, ///< floats, or normalised unsigned bytes or shorts
    Index,        ///< unsigned bytes, shorts or ints
    Joint,        ///< unsigned bytes or shorts
    FloatOrNorm,  ///< floats, or normalised bytes or shorts, signed or not
};

// The normalised flag counts as much as the type: normalised unsigned bytes pass FloatOrUnorm,
// plain ones do not, and Index and Joint refuse normalised data because a joint number scaled to
// 0..1 means nothing. Signed ints and doubles pass for no category, and componentSize and
// component rely on that.
bool allows(Numbers numbers, int type, bool normalized) {
    const bool smallUnsigned =
        type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE || type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
    switch (numbers) {
    case Numbers::Float:
        return type == TINYGLTF_COMPONENT_TYPE_FLOAT;
    case Numbers::FloatOrUnorm:
        return type == TINYGLTF_COMPONENT_TYPE_FLOAT || (smallUnsigned && normalized);
    case Numbers::Index:
        return !normalized && (smallUnsigned || type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT);
    case Numbers::Joint:
        return !normalized && smallUnsigned;
    case Numbers::FloatOrNorm:
        return type == TINYGLTF_COMPONENT_TYPE_FLOAT ||
               (normalized && (smallUnsigned || type == TINYGLTF_COMPONENT_TYPE_BYTE ||
                               type == TINYGLTF_COMPONENT_TYPE_SHORT));
    }
    return false;
}

// The text completes messages of the form "holds X, expected Y", so it has to stay in step with
// what allows accepts. The views point at string literals and stay valid.
std::string_view describe(Numbers numbers) {
    switch (numbers) {
    case Numbers::Float:
        return "floats";
    case Numbers::FloatOrUnorm:
        return "floats or normalised unsigned bytes or shorts";
    case Numbers::Index:
        return "unsigned bytes, shorts or ints";
    case Numbers::Joint:
        return "unsigned bytes or shorts";
    case Numbers::FloatOrNorm:
        return "floats or normalised bytes or shorts";
    }
    return {};
}

// Also names types the loader refuses, such as doubles, since its main use is telling the user
// what was found instead of what was expected. A number that is not a known component type is
// printed as it stands.
std::string describeComponentType(int type, bool normalized) {
    const std::string_view prefix = normalized ? "normalised " : "";
    switch (type) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
        return fmt::format("{}bytes", prefix);
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return fmt::format("{}unsigned bytes", prefix);
    case TINYGLTF_COMPONENT_TYPE_SHORT:
        return fmt::format("{}shorts", prefix);
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
        return fmt::format("{}unsigned shorts", prefix);
    case TINYGLTF_COMPONENT_TYPE_INT:
        return fmt::format("{}ints", prefix);
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
        return fmt::format("{}unsigned ints", prefix);
    case TINYGLTF_COMPONENT_TYPE_FLOAT:
        return "floats";
    case TINYGLTF_COMPONENT_TYPE_DOUBLE:
        return "doubles";
    }
    return fmt::format("component type {}", type);
}

// Used for both halves of a type mismatch message, so it covers the matrix types as well. An
// unknown number is shown rather than hidden.
std::string describeType(int type) {
    switch (type) {
    case TINYGLTF_TYPE_SCALAR:
        return "SCALAR";
    case TINYGLTF_TYPE_VEC2:
        return "VEC2";
    case TINYGLTF_TYPE_VEC3:
        return "VEC3";
    case TINYGLTF_TYPE_VEC4:
        return "VEC4";
    case TINYGLTF_TYPE_MAT2:
        return "MAT2";
    case TINYGLTF_TYPE_MAT3:
        return "MAT3";
    case TINYGLTF_TYPE_MAT4:
        return "MAT4";
    }
    return fmt::format("type {}", type);
}

/// Byte size of the component types `allows` lets through.
std::size_t componentSize(int type) {
    switch (type) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return 1;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
        return 2;
    // Unsigned ints and floats end up here. Doubles would need 8 bytes, but allows has turned them
    // away before a size is asked for.
    default:
        return 4;
    }
}

// Reads one number as a double, which holds every 32-bit unsigned int and every float exactly, so
// indices and values can share one path. The bytes are copied with memcpy because a view's offset
// and stride need not align them for the type.
double component(const unsigned char* bytes, int type, bool normalized) {
    switch (type) {
    case TINYGLTF_COMPONENT_TYPE_BYTE: {
        const auto value = static_cast<std::int8_t>(bytes[0]);
        // The signed range has one more negative step than positive: -128 / 127 is about -1.008,
        // so the result is clamped to -1. Shorts need the same for -32768.
        return normalized ? std::max(value / 127.0, -1.0) : value;
    }
    case TINYGLTF_COMPONENT_TYPE_SHORT: {
        std::int16_t value = 0;
        std::memcpy(&value, bytes, sizeof value);
        return normalized ? std::max(value / 32767.0, -1.0) : value;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return normalized ? bytes[0] / 255.0 : bytes[0];
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        std::uint16_t value = 0;
        std::memcpy(&value, bytes, sizeof value);
        return normalized ? value / 65535.0 : value;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
        std::uint32_t value = 0;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
    default: {
        float value = 0.0f;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
    }
}

/// The elements of an accessor, `components` numbers each, in order.
struct Values {
    // Divisor in count(), so it must not be 0; read sets it from an accessor type it has already
    // checked, which gives 1 to 16.
    int components = 1;
    // Stored element after element without gaps. With 3 components, at(2, 1) is numbers[2 * 3 +
    // 1], the eighth number.
    std::vector<double> numbers;

    std::size_t count() const { return numbers.size() / static_cast<std::size_t>(components); }
    double at(std::size_t element, int c) const {
        return numbers[element * static_cast<std::size_t>(components) + static_cast<std::size_t>(c)];
    }
};

// Narrows the doubles to a vector type. The copy stops at the shorter of the two lengths, so a
// mismatch between V and the accessor type cannot run past either; the callers here ask for
// matching types.
template <class V>
std::vector<V> vectors(const Values& values) {
    std::vector<V> out(values.count());
    for (std::size_t e = 0; e < out.size(); ++e) {
        for (int c = 0; c < std::min(V::length(), values.components); ++c) {
            out[e][c] = static_cast<float>(values.at(e, c));
        }
    }
    return out;
}

// ---- Space conversion (see GltfLoader.h) ----

glm::vec3 flipX(glm::vec3 v) {
    v.x = -v.x;
    return v;
}

std::vector<glm::vec3> flipX(std::vector<glm::vec3> values) {
    for (glm::vec3& v : values) {
        v = flipX(v);
    }
    return values;
}

/// S M S with S = diag(-1, 1, 1, 1): the elements that mix x with another axis change sign.
glm::mat4 convertMatrix(glm::mat4 m) {
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            // The corner element m[0][0] is negated by both factors and so stays as it is. The x
            // translation m[3][0] is negated once, which agrees with flipX on a position, while
            // m[1][2] has no part in x and is untouched.
            if ((c == 0) != (r == 0)) {
                m[c][r] = -m[c][r];
            }
        }
    }
    return m;
}

// Needs 16 readable numbers. glm is column-major as well, so k = 12 lands in m[3][0], the x
// translation, without transposing.
glm::mat4 matrixFrom(const double* columnMajor) {
    glm::mat4 m(1.0f);
    for (int k = 0; k < 16; ++k) {
        m[k / 4][k % 4] = static_cast<float>(columnMajor[k]);
    }
    return m;
}

// ---- File access for tinygltf ----

bool fileExists(const std::string& path, void*) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

/// Names from the file are used as they are (no shell-style expansion).
std::string expandFilePath(const std::string& path, void*) {
    return path;
}

/// The contents of `path` when it is a regular file of at most `GltfLoader::kMaxFileBytes` (a device like
/// /dev/zero never ends; the read itself stops at the limit too, should the file grow).
Result<Bytes> readLimited(const std::filesystem::path& path) {
    std::error_code error;
    // status follows symbolic links, so a link to a regular file is accepted, while a directory,
    // pipe or device is refused before it is opened.
    const auto status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) {
        return Result<Bytes>::failure(StorageError::Missing, fmt::format("{} does not exist", path.string()));
    }
    if (!std::filesystem::is_regular_file(status)) {
        return Result<Bytes>::failure(StorageError::Unreadable,
                                      fmt::format("{} is not a file", path.string()));
    }
    // On failure file_size returns the largest possible value, which would look like an oversized
    // file. The error test is evaluated after the call and keeps such a case from being reported
    // as too large; the read below then gives the real reason.
    if (std::filesystem::file_size(path, error) > GltfLoader::kMaxFileBytes && !error) {
        return Result<Bytes>::failure(
            StorageError::Unreadable,
            fmt::format("{} is larger than {} MiB", path.string(), GltfLoader::kMaxFileBytes >> 20));
    }
    return AtomicFile::read(path, GltfLoader::kMaxFileBytes);
}

// tinygltf calls this for files the model refers to, so external buffers and images are held to
// the same size and file type limits as the model itself.
bool readWholeFile(std::vector<unsigned char>* out, std::string* err, const std::string& path, void*) {
    auto bytes = readLimited(path);
    if (!bytes) {
        *err = bytes.error();
        return false;
    }
    *out = std::move(bytes.value());
    return true;
}

// The callback set has a slot for writing. The loader has no use for it, so a call is answered
// with an error and nothing reaches the disk.
bool writeWholeFile(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    *err = "writing is not supported";
    return false;
}

/// Keeps an image's encoded bytes for `ImageLoader`. Images in buffer views are skipped here: tinygltf hands
/// them over without checking the view's range, so they are read later from the checked view.
bool keepEncodedImage(tinygltf::Image* image, const int, std::string*, std::string*, int, int,
                      const unsigned char* bytes, int size, void*) {
    // With no bytes the image is left empty instead of failing here. decodeImage reports it when a
    // texture uses the image, so a broken image that no texture refers to does not stop the model
    // from loading.
    if (image->bufferView < 0 && bytes && size > 0) {
        image->image.assign(bytes, bytes + size);
    }
    // Marks the data as still encoded, so that it is not taken for pixels; ImageLoader does the
    // decoding later.
    image->as_is = true;
    return true;
}

/// tinygltf's messages, one per line, as one line.
std::string oneLine(const std::string& text) {
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // The last line may lack a newline. Replacing npos with the text size keeps that line, and
        // also ends the loop, since npos + 1 would wrap to 0 and start over.
        end = end == std::string::npos ? text.size() : end;
        if (end > start) {
            out += out.empty() ? "" : "; ";
            out.append(text, start, end - start);
        }
        start = end + 1;
    }
    return out;
}

// ---- Checks before tinygltf parses ----

/// The JSON text of a .glb file: a version 2 header whose length fits the file, then a JSON chunk inside it.
std::string_view glbJson(std::span<const std::uint8_t> bytes) {
    constexpr std::size_t kHeader = 20; // file header and the first chunk's header
    constexpr std::uint32_t kJsonChunk = 0x4E4F534A;
    if (bytes.size() < kHeader) {
        fail("the binary header is cut off");
    }
    // The offset must leave 4 bytes within the 20 checked above. The 32-bit fields lie at 4
    // (version), 8 (total length), 12 (JSON chunk length) and 16 (chunk type); memcpy is used
    // since the input has no promised alignment.
    const auto word = [&bytes](std::size_t at) {
        std::uint32_t value = 0;
        std::memcpy(&value, bytes.data() + at, sizeof value);
        return value;
    };
    if (word(4) != 2) {
        fail("it is a binary glTF of version {}; only version 2 is read", word(4));
    }
    // Has to come before the chunk length check below, which subtracts the header size from this
    // length and would wrap if the length were under 20. A file longer than its stated length
    // passes; the chunk must fit the stated length.
    if (word(8) < kHeader || word(8) > bytes.size()) {
        fail("its binary header gives a length of {} bytes for a file of {}", word(8), bytes.size());
    }
    if (word(16) != kJsonChunk) {
        fail("the first chunk of the binary file is not JSON");
    }
    // With a stated length of 100 bytes the JSON chunk may take up to 80. The returned view points
    // into the caller's bytes and lives no longer than they do.
    if (word(12) > word(8) - kHeader) {
        fail("the JSON chunk reaches past the end of the file");
    }
    return {reinterpret_cast<const char*>(bytes.data() + kHeader), word(12)};
}

/// What a property the loader reads must be when it is there. tinygltf skips optional properties of the
/// wrong kind as if they were absent, which would quietly read garbage as defaults.
enum class Kind {
    Index,   ///< an integer from 0 to the largest int
    Count,   ///< an integer of 0 or more
    Indices, ///< a list of indices
    Numbers, ///< a list of numbers (how many is checked where they are used)
    IndexMap ///< an object whose every member is an index
};

struct Rule {
    std::string_view where; ///< the objects: top-level list, then nested objects or lists ("a/b")
    // An empty key applies the rule to the object itself. That is how morph targets are checked:
    // each entry of "targets" is itself the map from attribute names to accessors.
    std::string_view key;
    Kind kind;
};

// A missing property passes; the rules concern the kind of a value, and whether it refers to
// something that exists is checked during conversion. Lists need no mark in a path because
// checkRule steps through them by itself. When the Converter starts to read another property, it
// needs a row here, or a value of the wrong kind may be taken for absent.
constexpr Rule kRules[] = {
    {"", "scene", Kind::Index},
    {"accessors", "bufferView", Kind::Index},
    {"accessors", "byteOffset", Kind::Count},
    {"accessors", "componentType", Kind::Count},
    {"accessors", "count", Kind::Count},
    {"accessors/sparse", "count", Kind::Count},
    {"accessors/sparse/indices", "bufferView", Kind::Index},
    {"accessors/sparse/indices", "byteOffset", Kind::Count},
    {"accessors/sparse/indices", "componentType", Kind::Count},
    {"accessors/sparse/values", "bufferView", Kind::Index},
    {"accessors/sparse/values", "byteOffset", Kind::Count},
    {"animations/channels", "sampler", Kind::Index},
    {"animations/channels/target", "node", Kind::Index},
    {"animations/samplers", "input", Kind::Index},
    {"animations/samplers", "output", Kind::Index},
    {"buffers", "byteLength", Kind::Count},
    {"bufferViews", "buffer", Kind::Index},
    {"bufferViews", "byteOffset", Kind::Count},
    {"bufferViews", "byteLength", Kind::Count},
    {"bufferViews", "byteStride", Kind::Count},
    {"images", "bufferView", Kind::Index},
    {"materials/pbrMetallicRoughness", "baseColorFactor", Kind::Numbers},
    {"materials/pbrMetallicRoughness/baseColorTexture", "index", Kind::Index},
    {"meshes", "weights", Kind::Numbers},
    {"meshes/primitives", "attributes", Kind::IndexMap},
    {"meshes/primitives", "indices", Kind::Index},
    {"meshes/primitives", "material", Kind::Index},
    {"meshes/primitives", "mode", Kind::Count},
    {"meshes/primitives/targets", "", Kind::IndexMap},
    {"nodes", "children", Kind::Indices},
    {"nodes", "matrix", Kind::Numbers},
    {"nodes", "mesh", Kind::Index},
    {"nodes", "rotation", Kind::Numbers},
    {"nodes", "scale", Kind::Numbers},
    {"nodes", "skin", Kind::Index},
    {"nodes", "translation", Kind::Numbers},
    {"nodes", "weights", Kind::Numbers},
    {"samplers", "magFilter", Kind::Count},
    {"samplers", "wrapS", Kind::Count},
    {"scenes", "nodes", Kind::Indices},
    {"skins", "inverseBindMatrices", Kind::Index},
    {"skins", "joints", Kind::Indices},
    {"skins", "skeleton", Kind::Index},
    {"textures", "sampler", Kind::Index},
    {"textures", "source", Kind::Index},
};

// The parser stores whole numbers of 0 or more as unsigned, so -1, 2.0 and "2" all fail the first
// test. The upper limit exists because indices are kept as int: 2147483647 passes and 2147483648
// does not.
bool isIndex(const nlohmann::json& value) {
    return value.is_number_unsigned() &&
           value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<int>::max());
}

/// `value` as JSON text for a message, cut short when it is long.
std::string shown(const nlohmann::json& value) {
    constexpr std::size_t kMaxShown = 40;
    // An indent of -1 gives a single line. The replace handler substitutes invalid UTF-8, where
    // the default handler would throw while an error message is being built.
    std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (text.size() > kMaxShown) {
        text.resize(kMaxShown);
        text += "...";
    }
    return text;
}

// Here `where` is the full name of the value, key included. The container kinds test is_array or
// is_object before looking at the elements, because iterating over a plain number in nlohmann
// visits the number itself, so a bare 5 would otherwise pass as a list of indices. Empty lists and
// objects pass.
void checkValue(const nlohmann::json& value, const Rule& rule, const std::string& where) {
    const auto allOf = [&value](auto test) { return std::all_of(value.begin(), value.end(), test); };
    switch (rule.kind) {
    case Kind::Index:
        if (!isIndex(value)) {
            fail("{} is {}, not an index", where, shown(value));
        }
        break;
    case Kind::Count:
        // No upper limit here. Sizes and counts are compared with the real buffers and with
        // kMaxElements when the data is read.
        if (!value.is_number_unsigned()) {
            fail("{} is {}, not a whole number of 0 or more", where, shown(value));
        }
        break;
    case Kind::Indices:
        if (!value.is_array() || !allOf(isIndex)) {
            fail("{} is not a list of indices", where);
        }
        break;
    case Kind::Numbers:
        if (!value.is_array() || !allOf([](const nlohmann::json& n) { return n.is_number(); })) {
            fail("{} is not a list of numbers", where);
        }
        break;
    case Kind::IndexMap:
        if (!value.is_object() || !allOf(isIndex)) {
            fail("{} is not a record of indices", where);
        }
        break;
    }
}

/// Applies `rule` to the objects under `node` that `path` (the rest of `rule.where`) leads to; `where`
/// names `node` in messages. Lists are walked element by element; what is not an object or list there is
/// left to tinygltf.
void checkRule(const nlohmann::json& node, std::string_view path, const Rule& rule,
               const std::string& where) {
    // A list leaves the path as it is, so for "meshes/primitives" and the key "mode" the walk goes
    // through both lists and reports a name such as meshes[0].primitives[2].mode. The recursion is
    // bounded because checkJson has limited the nesting first.
    if (node.is_array()) {
        for (std::size_t i = 0; i < node.size(); ++i) {
            checkRule(node[i], path, rule, fmt::format("{}[{}]", where, i));
        }
        return;
    }
    if (!node.is_object()) {
        return;
    }
    if (path.empty()) {
        if (rule.key.empty()) {
            checkValue(node, rule, where);
        } else if (const auto it = node.find(rule.key); it != node.end()) {
            checkValue(*it, rule,
                       where.empty() ? std::string(rule.key) : fmt::format("{}.{}", where, rule.key));
        }
        return;
    }
    const std::size_t slash = path.find('/');
    const std::string key(path.substr(0, slash));
    if (const auto it = node.find(key); it != node.end()) {
        // The last part of a path has no slash. Without the npos test, slash + 1 would wrap to 0
        // and the same key would be looked up again one level down instead of the path ending.
        checkRule(*it, slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1), rule,
                  where.empty() ? key : fmt::format("{}.{}", where, key));
    }
}

/// Refuses glTF JSON nested deeper than `GltfLoader::kMaxJsonDepth` (before anything recurses through it)
/// and properties of the wrong kind that tinygltf would skip. Text that is not JSON is left to tinygltf,
/// which says why.
void checkJson(std::string_view text) {
    if (const Status depth = JsonLimits{GltfLoader::kMaxJsonDepth}.check(text); !depth) {
        fail("{}", depth.error());
    }
    // Parsed without a callback and without exceptions, so broken text comes back as a discarded
    // value. This tree serves the checks alone; tinygltf parses the same text again for itself.
    const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded()) {
        return;
    }
    for (const Rule& rule : kRules) {
        checkRule(root, rule.where, rule, "");
    }
}

// ---- Conversion ----

/// One primitive's vertices and triangles, converted to our space.
struct Primitive {
    struct Target {
        // Offsets from the base vertices, not absolute values. A list is empty when the target
        // lacks that attribute, and otherwise as long as the primitive's positions.
        std::vector<glm::vec3> positions;
        std::vector<glm::vec3> normals;
        std::vector<glm::vec3> tangents;
    };

    // Sets the vertex count. The other per-vertex lists are either empty or exactly this long,
    // which gather and keepGiven depend on to keep the parts lined up.
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec4> tangents;
    std::vector<glm::vec4> colors;
    std::array<std::vector<glm::vec2>, Mesh::kUVChannels> uvs;
    std::vector<BoneWeight> weights;
    // Counted from this primitive's own first vertex; fillMesh supplies the offset within the
    // joined mesh.
    std::vector<int> indices;
    std::vector<Target> targets;
};

/// The values of all parts one after the other; `fallback` stands in for the parts that lack them.
template <class T, class Get>
std::vector<T> gather(const std::vector<Primitive>& parts, Get get, const T& fallback) {
    std::vector<T> out;
    for (const Primitive& part : parts) {
        // The getter has to return a reference to the part's own list, as the lambdas in fillMesh
        // do with auto&. With parts of 4 and 3 vertices of which the second alone has colours, the
        // result is 4 fallbacks followed by 3 colours, so vertex numbers still match.
        const std::vector<T>& values = get(part);
        if (values.empty()) {
            out.insert(out.end(), part.positions.size(), fallback);
        } else {
            out.insert(out.end(), values.begin(), values.end());
        }
    }
    return out;
}

// Decides whether an attribute is given to the mesh at all. If no part has it, the setter is not
// called, and the mesh is not filled with fallback values.
template <class Get>
bool anyHas(const std::vector<Primitive>& parts, Get get) {
    return std::any_of(parts.begin(), parts.end(), [&](const Primitive& p) { return !get(p).empty(); });
}

/// Adds an influence to a vertex, keeping the four strongest.
void addInfluence(BoneWeight& weights, int joint, float weight) {
    // Finds the weakest slot, the first one among equals, and replaces it only when the new weight
    // is strictly greater. With weights 0.5, 0.2, 0.1 and 0.2, a new 0.15 takes the third slot,
    // and a new 0.1 is dropped. The sum is not kept at 1 here; readBoneWeights rescales once all
    // sets are in.
    int weakest = 0;
    for (int k = 1; k < 4; ++k) {
        if (weights.weight[k] < weights.weight[weakest]) {
            weakest = k;
        }
    }
    if (weight > weights.weight[weakest]) {
        weights.weight[weakest] = weight;
        weights.boneIndex[weakest] = joint;
    }
}

// Converts one parsed file and is then used up. Entries in the result keep the glTF indices for
// nodes, textures, materials, meshes, skins and animations, so references from the file can be
// used directly; additions such as the default material and skinned mesh copies go at the end.
class Converter {
public:
    // Keeps a reference, so the parsed model must outlive the converter; decode holds both within
    // one call.
    Converter(const tinygltf::Model& gltf, std::string name) : gltf_(gltf) { model_.name = std::move(name); }

    // The order matters: materials look up textures, primitives look up materials, and skins need
    // the finished parent links. bindNodes needs meshes and skins, and animations come last
    // because a weights channel asks its node's mesh for the number of blend shapes. The result is
    // moved out, so a second call would not start from a clean model.
    GltfModel run() {
        readHierarchy();
        readTextures();
        readMaterials();
        readMeshes();
        readSkins();
        bindNodes();
        readAnimations();
        return std::move(model_);
    }

private:
    // ---- Buffers and accessors ----

    std::span<const unsigned char> viewBytes(int index, std::string_view user) const {
        const tinygltf::BufferView* view = item(gltf_.bufferViews, index);
        if (!view) {
            fail("{} refers to buffer view {}, which does not exist", user, index);
        }
        const tinygltf::Buffer* buffer = item(gltf_.buffers, view->buffer);
        if (!buffer) {
            fail("buffer view {} refers to buffer {}, which does not exist", index, view->buffer);
        }
        const std::size_t size = buffer->data.size();
        // Written as a subtraction because offset + length could wrap around for huge values. The
        // first test guarantees that the subtraction itself does not wrap. For a buffer of 100
        // bytes and an offset of 90, a length of 10 passes and 11 fails.
        if (view->byteOffset > size || view->byteLength > size - view->byteOffset) {
            fail("buffer view {} reaches past the end of buffer {} ({} bytes)", index, view->buffer, size);
        }
        return {buffer->data.data() + view->byteOffset, view->byteLength};
    }

    /// `count` elements of `components` numbers from a buffer view, from `byteOffset` on; `strided`
    /// elements follow the view's byte stride, others are packed.
    std::vector<double> readElements(int viewIndex, std::size_t byteOffset, std::size_t count, int type,
                                     int components, bool normalized, bool strided,
                                     std::string_view user) const {
        // Also proves that the view index is valid, which is why the list can be indexed without a
        // check just below.
        const std::span<const unsigned char> bytes = viewBytes(viewIndex, user);
        const std::size_t size = componentSize(type);
        const std::size_t element = size * static_cast<std::size_t>(components);
        const std::size_t viewStride = gltf_.bufferViews[static_cast<std::size_t>(viewIndex)].byteStride;
        const std::size_t stride = strided && viewStride != 0 ? viewStride : element;
        constexpr std::size_t kMaxStride = 252;
        // A stride smaller than an element would make elements overlap, and 252 is the largest
        // stride glTF permits. With the limit on element counts, this also bounds the
        // multiplication in the range check.
        if (stride < element || stride > kMaxStride) {
            fail("{}: buffer view {} has a byte stride of {} for elements of {} bytes", user, viewIndex,
                 stride, element);
        }
        // The last element needs its own bytes but no full stride after it: 3 elements of 12 bytes
        // at stride 16 take 2 * 16 + 12 = 44 bytes. A count of 0 skips the test, since count - 1
        // would wrap.
        if (count > 0 &&
            (byteOffset > bytes.size() || (count - 1) * stride + element > bytes.size() - byteOffset)) {
            fail("{} reaches past the end of buffer view {}", user, viewIndex);
        }
        // Allocated after the range check, so a huge count over a small buffer fails before memory
        // is claimed for it.
        std::vector<double> numbers(count * static_cast<std::size_t>(components));
        for (std::size_t e = 0; e < count; ++e) {
            const unsigned char* first = bytes.data() + byteOffset + e * stride;
            for (int c = 0; c < components; ++c) {
                numbers[e * static_cast<std::size_t>(components) + static_cast<std::size_t>(c)] =
                    component(first + static_cast<std::size_t>(c) * size, type, normalized);
            }
        }
        return numbers;
    }

    /// The accessor's elements, checked against the element types and component types `what` allows.
    Values read(int index, const std::string& what, std::initializer_list<int> types, Numbers numbers) const {
        // The single way from an accessor index to numbers. Type, component type and count are
        // settled before memory is used, then the base values are read, sparse values replace some
        // of them, and the outcome is checked for finiteness. `what` names the use of the accessor
        // in messages.
        const tinygltf::Accessor* accessor = item(gltf_.accessors, index);
        if (!accessor) {
            fail("{} refers to accessor {}, which does not exist", what, index);
        }
        const tinygltf::Accessor& a = *accessor;
        const std::string user = fmt::format("accessor {} ({})", index, what);
        if (std::find(types.begin(), types.end(), a.type) == types.end()) {
            std::vector<std::string> expected;
            for (int type : types) {
                expected.push_back(describeType(type));
            }
            fail("{} is {}, expected {}", user, describeType(a.type), fmt::join(expected, " or "));
        }
        if (!allows(numbers, a.componentType, a.normalized)) {
            fail("{} holds {}, expected {}", user, describeComponentType(a.componentType, a.normalized),
                 describe(numbers));
        }
        // This limit matters most for an accessor without a buffer view: its zeros are allocated
        // from the count alone, with no buffer size to hold it back.
        if (a.count > GltfLoader::kMaxElements) {
            fail("{} has {} elements, more than {}", user, a.count, GltfLoader::kMaxElements);
        }
        Values values;
        values.components = tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(a.type));
        if (a.bufferView >= 0) {
            values.numbers = readElements(a.bufferView, a.byteOffset, a.count, a.componentType,
                                          values.components, a.normalized, true, user);
        } else {
            // In glTF an accessor without a buffer view starts as zeros, and sparse values may
            // then fill in some elements.
            values.numbers.assign(a.count * static_cast<std::size_t>(values.components), 0.0);
        }
        if (a.sparse.isSparse) {
            applySparse(a, values, user);
        }
        // Runs after the sparse step so that replacements are covered too. Integer components,
        // normalised or not, cannot produce infinity or NaN.
        if (a.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT) {
            for (double number : values.numbers) {
                if (!std::isfinite(number)) {
                    fail("{} holds a number that is not finite", user);
                }
            }
        }
        return values;
    }

    // Overwrites chosen elements in values that already hold the base data, so it has to run after
    // they are sized. Indices and replacements are read as packed elements, ignoring the views'
    // byte stride.
    void applySparse(const tinygltf::Accessor& a, Values& values, const std::string& user) const {
        const auto& sparse = a.sparse;
        if (sparse.count < 0 || static_cast<std::size_t>(sparse.count) > a.count) {
            fail("{} has {} sparse values for {} elements", user, sparse.count, a.count);
        }
        if (!allows(Numbers::Index, sparse.indices.componentType, false)) {
            fail("{} has sparse indices of {}, expected {}", user,
                 describeComponentType(sparse.indices.componentType, false), describe(Numbers::Index));
        }
        // Must precede the casts to size_t below, where a negative offset would turn into a huge
        // positive one.
        if (sparse.indices.byteOffset < 0 || sparse.values.byteOffset < 0) {
            fail("{} has a negative sparse byte offset", user);
        }
        const auto count = static_cast<std::size_t>(sparse.count);
        const std::vector<double> indices =
            readElements(sparse.indices.bufferView, static_cast<std::size_t>(sparse.indices.byteOffset),
                         count, sparse.indices.componentType, 1, false, false, user + " sparse indices");
        const std::vector<double> replacements =
            readElements(sparse.values.bufferView, static_cast<std::size_t>(sparse.values.byteOffset), count,
                         a.componentType, values.components, a.normalized, false, user + " sparse values");
        const auto components = static_cast<std::size_t>(values.components);
        for (std::size_t k = 0; k < count; ++k) {
            // The doubles came from unsigned integers, so the conversion is exact. Sorted order is
            // not required, and for a repeated index the later value wins. With 3 components, k =
            // 1 and element 5, numbers 3 to 5 of the replacements go to positions 15 to 17.
            const auto element = static_cast<std::size_t>(indices[k]);
            if (element >= a.count) {
                fail("{} has sparse index {}, out of range ({} elements)", user, element, a.count);
            }
            std::copy_n(replacements.begin() + static_cast<std::ptrdiff_t>(k * components), components,
                        values.numbers.begin() + static_cast<std::ptrdiff_t>(element * components));
        }
    }

    // ---- Nodes ----

    void readHierarchy() {
        // Besides names and placement, this builds the parent links from the child lists.
        // Afterwards a node has at most one parent, but cycles are still possible until
        // checkDepths has run.
        const auto& nodes = gltf_.nodes;
        // Sized in one go because a child's parent is written when its parent is visited, which
        // may be before the child's own turn, and because references into the list are held inside
        // the loop.
        model_.nodes.resize(nodes.size());
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            const tinygltf::Node& source = nodes[i];
            GltfModel::Node& node = model_.nodes[i];
            node.name = source.name.empty() ? fmt::format("Node{}", i) : source.name;
            for (int child : source.children) {
                if (!item(nodes, child)) {
                    fail("node {} has child {}, which does not exist", i, child);
                }
                GltfModel::Node& c = model_.nodes[static_cast<std::size_t>(child)];
                if (static_cast<std::size_t>(child) == i) {
                    fail("node {} is its own child", i);
                }
                // Tested before the general case below, so that a child listed twice by one node
                // gets its own message instead of "two parents" naming the same node twice.
                if (c.parent == static_cast<int>(i)) {
                    fail("node {} lists child {} twice", i, child);
                }
                if (c.parent >= 0) {
                    fail("node {} has two parents, nodes {} and {}", child, c.parent, i);
                }
                c.parent = static_cast<int>(i);
                node.children.push_back(child);
            }
            readPlacement(static_cast<int>(i), source, node);
        }
        // Later walks up the parent links, such as the one in commonAncestor, end only because
        // cycles are refused here.
        checkDepths();
        readRoots();
    }

    // From each node it climbs to the first ancestor of known depth or past the root, then hands
    // out depths on the way back. If 0 is a child of 1 and 1 of 2, the path is 0, 1, 2, and the
    // depths become 2 for node 0, 1 for node 1 and 0 for node 2. Nodes with a known depth are not
    // climbed again, so the work stays linear, and no recursion means that a deep chain cannot
    // exhaust the stack.
    void checkDepths() const {
        constexpr int kUnknown = -1;
        constexpr int kOnPath = -2;
        std::vector<int> depth(model_.nodes.size(), kUnknown);
        std::vector<int> path;
        for (std::size_t i = 0; i < depth.size(); ++i) {
            path.clear();
            int n = static_cast<int>(i);
            while (n >= 0 && depth[static_cast<std::size_t>(n)] == kUnknown) {
                depth[static_cast<std::size_t>(n)] = kOnPath;
                path.push_back(n);
                n = model_.nodes[static_cast<std::size_t>(n)].parent;
            }
            // Earlier climbs have replaced their marks with real depths, so meeting kOnPath means
            // that the present climb has come back to its own path.
            if (n >= 0 && depth[static_cast<std::size_t>(n)] == kOnPath) {
                fail("the node hierarchy has a cycle through node {}", n);
            }
            // Starting at -1 above a root gives the root level 0, so a chain may hold kMaxDepth +
            // 1 nodes before it is refused.
            int level = n >= 0 ? depth[static_cast<std::size_t>(n)] : -1;
            for (auto it = path.rbegin(); it != path.rend(); ++it) {
                depth[static_cast<std::size_t>(*it)] = ++level;
                if (level > GltfLoader::kMaxDepth) {
                    fail("the node hierarchy is deeper than {} levels (at node {})", GltfLoader::kMaxDepth,
                         *it);
                }
            }
        }
    }

    // A file without scenes shows every node that has no parent. Otherwise the roots come from one
    // scene, the first if the file names no default. Nodes outside that scene stay in
    // model_.nodes, which keeps indices valid, but are not reachable from rootNodes.
    void readRoots() {
        if (gltf_.scenes.empty()) {
            for (std::size_t i = 0; i < model_.nodes.size(); ++i) {
                if (model_.nodes[i].parent < 0) {
                    model_.rootNodes.push_back(static_cast<int>(i));
                }
            }
            return;
        }
        const int index = gltf_.defaultScene >= 0 ? gltf_.defaultScene : 0;
        const tinygltf::Scene* scene = item(gltf_.scenes, index);
        if (!scene) {
            fail("the default scene {} does not exist", index);
        }
        model_.scene = index;
        for (int n : scene->nodes) {
            const GltfModel::Node* node = item(model_.nodes, n);
            if (!node) {
                fail("scene {} has node {}, which does not exist", index, n);
            }
            if (node->parent >= 0) {
                fail("scene {} has node {} as a root, but it is a child of node {}", index, n, node->parent);
            }
            if (std::find(model_.rootNodes.begin(), model_.rootNodes.end(), n) != model_.rootNodes.end()) {
                fail("scene {} lists node {} twice", index, n);
            }
            model_.rootNodes.push_back(n);
        }
    }

    // An empty list means that the property is absent and passes. A list that is present has
    // exactly `count` finite numbers afterwards, so readPlacement can index it without further
    // tests.
    static void checkNumbers(int node, const std::vector<double>& values, std::size_t count,
                             std::string_view field) {
        if (!values.empty() && values.size() != count) {
            fail("node {} has a {} of {} numbers, expected {}", node, field, values.size(), count);
        }
        for (double v : values) {
            if (!std::isfinite(v)) {
                fail("node {} has a {} that is not finite", node, field);
            }
        }
    }

    static void readPlacement(int index, const tinygltf::Node& source, GltfModel::Node& node) {
        checkNumbers(index, source.matrix, 16, "matrix");
        checkNumbers(index, source.translation, 3, "translation");
        checkNumbers(index, source.rotation, 4, "rotation");
        checkNumbers(index, source.scale, 3, "scale");
        // A matrix takes precedence, and the separate translation, rotation and scale are then not
        // used, though their numbers have been checked above.
        if (!source.matrix.empty()) {
            const glm::mat4 m = matrixFrom(source.matrix.data());
            constexpr float kEpsilon = 1e-6f;
            // m[column][3] is the bottom row, which must be 0, 0, 0, 1 within the tolerance; other
            // values there would mean a projection, which position, rotation and scale cannot
            // express.
            if (std::abs(m[0][3]) > kEpsilon || std::abs(m[1][3]) > kEpsilon ||
                std::abs(m[2][3]) > kEpsilon || std::abs(m[3][3] - 1.0f) > kEpsilon) {
                fail("node {} has a matrix that is not a translation, rotation and scale", index);
            }
            // Mirrored before being split up, so the parts come out in engine space and need no
            // conversion of their own.
            placementFromMatrix(convertMatrix(m), node);
            return;
        }
        const auto& t = source.translation;
        if (!t.empty()) {
            node.position = flipX(glm::vec3(t[0], t[1], t[2]));
        }
        const auto& r = source.rotation;
        if (!r.empty()) {
            // glTF stores x, y, z, w while glm's constructor takes w first. Mirroring x keeps a
            // turn about x and reverses turns about y and z: 90 degrees about y, (0, 0.707, 0,
            // 0.707), becomes -90 degrees, (0, -0.707, 0, 0.707).
            const glm::quat q(static_cast<float>(r[3]), static_cast<float>(r[0]), static_cast<float>(-r[1]),
                              static_cast<float>(-r[2]));
            // Checked before normalising, which would divide by the length.
            if (glm::length(q) < 1e-6f) {
                fail("node {} has a rotation of length 0", index);
            }
            node.rotation = glm::normalize(q);
        }
        const auto& s = source.scale;
        if (!s.empty()) {
            // Scale is copied unchanged, because mirroring on both sides leaves a diagonal matrix
            // as it was.
            node.scale = glm::vec3(s[0], s[1], s[2]);
        }
    }

    // Column lengths give the scale, and the columns divided by it give the rotation. A negative
    // determinant means a mirrored matrix, which a quaternion cannot hold, so the sign is put on
    // x. For diag(1, -2, 3) the scale becomes (-1, 2, 3) and the rotation a half turn about z,
    // which multiply back to the same matrix.
    static void placementFromMatrix(const glm::mat4& m, GltfModel::Node& node) {
        node.position = glm::vec3(m[3]);
        glm::vec3 scale(glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])),
                        glm::length(glm::vec3(m[2])));
        if (glm::determinant(glm::mat3(m)) < 0.0f) {
            scale.x = -scale.x;
        }
        node.scale = scale;
        if (scale.x == 0.0f || scale.y == 0.0f || scale.z == 0.0f) {
            return; // no rotation to recover from a collapsed axis
        }
        const glm::mat3 rotation{glm::vec3(m[0]) / scale.x, glm::vec3(m[1]) / scale.y,
                                 glm::vec3(m[2]) / scale.z};
        node.rotation = glm::normalize(glm::quat_cast(rotation));
    }

    // ---- Textures and materials ----

    void readTextures() {
        // Decoded images by glTF image index, filled on first use. Several textures of one image
        // decode it once, and images that no texture uses are not decoded.
        std::vector<std::shared_ptr<Texture2D>> images(gltf_.images.size());
        for (std::size_t t = 0; t < gltf_.textures.size(); ++t) {
            const tinygltf::Texture& source = gltf_.textures[t];
            if (source.source < 0) {
                Log::warning(fmt::format("Model '{}': texture {} has no image in a format we read; ignored.",
                                         model_.name, t));
                // The null entry holds the place, so later textures keep their glTF index.
                model_.textures.push_back(nullptr);
                continue;
            }
            if (!item(gltf_.images, source.source)) {
                fail("texture {} refers to image {}, which does not exist", t, source.source);
            }
            auto& image = images[static_cast<std::size_t>(source.source)];
            // The first texture of an image takes it, the others get copies with their own sampling.
            std::shared_ptr<Texture2D> texture = image ? image->copy() : (image = decodeImage(source.source));
            if (source.sampler >= 0) {
                const tinygltf::Sampler* sampler = item(gltf_.samplers, source.sampler);
                if (!sampler) {
                    fail("texture {} refers to sampler {}, which does not exist", t, source.sampler);
                }
                // Anything but clamp to edge counts as Repeat, mirrored repeat included. Likewise
                // any magnification filter other than nearest, also an unset one, becomes
                // Bilinear.
                texture->wrapMode = sampler->wrapS == TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE
                                        ? TextureWrapMode::Clamp
                                        : TextureWrapMode::Repeat;
                texture->filterMode = sampler->magFilter == TINYGLTF_TEXTURE_FILTER_NEAREST
                                          ? FilterMode::Point
                                          : FilterMode::Bilinear;
            }
            if (!source.name.empty()) {
                texture->name = source.name;
            }
            model_.textures.push_back(std::move(texture));
        }
    }

    std::shared_ptr<Texture2D> decodeImage(int index) const {
        const tinygltf::Image& image = gltf_.images[static_cast<std::size_t>(index)];
        // Prefers the image's own name, then the file name without extension ("maps/wood.png"
        // gives "wood"), then its index.
        const std::string name = !image.name.empty()  ? image.name
                                 : !image.uri.empty() ? std::filesystem::path(image.uri).stem().string()
                                                      : fmt::format("Image{}", index);
        std::span<const std::uint8_t> bytes = image.image;
        // Images in a buffer view were skipped by keepEncodedImage; their bytes are fetched here
        // through the range check. For other images the bytes kept during parsing are used.
        if (image.bufferView >= 0) {
            bytes = viewBytes(image.bufferView, fmt::format("image {}", index));
        }
        if (bytes.empty()) {
            fail("image {} (\"{}\") cannot be found", index, image.uri);
        }
        auto texture = ImageLoader::decode(bytes, name);
        if (!texture) {
            fail("image {} cannot be decoded ({})", index, texture.error());
        }
        return texture.value();
    }

    void readMaterials() {
        for (std::size_t m = 0; m < gltf_.materials.size(); ++m) {
            const tinygltf::Material& source = gltf_.materials[m];
            auto material = std::make_shared<Material>(std::string(Material::kLit));
            material->name = source.name.empty() ? fmt::format("Material{}", m) : source.name;
            const auto& factor = source.pbrMetallicRoughness.baseColorFactor;
            if (factor.size() != 4) {
                fail("material {} has a base colour factor of {} numbers, expected 4", m, factor.size());
            }
            glm::vec4 color(1.0f);
            for (int k = 0; k < 4; ++k) {
                if (!std::isfinite(factor[static_cast<std::size_t>(k)])) {
                    fail("material {} has a base colour factor that is not finite", m);
                }
                color[k] = static_cast<float>(factor[static_cast<std::size_t>(k)]);
            }
            material->setColor(color);
            const int texture = source.pbrMetallicRoughness.baseColorTexture.index;
            // Tests that the entry exists, not that it holds a texture. item returns a pointer to
            // the shared_ptr, so a texture ignored by readTextures passes, and the material gets a
            // null main texture instead of failing the load.
            if (texture >= 0 && !item(model_.textures, texture)) {
                fail("material {} refers to texture {}, which does not exist", m, texture);
            }
            material->setMainTexture(texture >= 0 ? model_.textures[static_cast<std::size_t>(texture)]
                                                  : nullptr);
            // BLEND alone turns on blending; the other alpha modes, MASK among them, are drawn
            // opaque.
            material->blendMode = source.alphaMode == "BLEND" ? BlendMode::AlphaBlend : BlendMode::Opaque;
            material->doubleSided = source.doubleSided;
            model_.materials.push_back(std::move(material));
        }
    }

    // Gives the material for one sub-mesh. Primitives without one share a single white default,
    // created on first need and appended after the file's own materials so that their indices do
    // not shift. readMaterials must therefore have finished.
    std::shared_ptr<Material> primitiveMaterial(int index, const std::string& where) {
        if (index >= 0) {
            if (!item(model_.materials, index)) {
                fail("{} refers to material {}, which does not exist", where, index);
            }
            return model_.materials[static_cast<std::size_t>(index)];
        }
        if (!defaultMaterial_) {
            defaultMaterial_ = std::make_shared<Material>(std::string(Material::kLit));
            defaultMaterial_->name = "Default";
            defaultMaterial_->setColor(glm::vec4(1.0f));
            defaultMaterial_->setMainTexture(nullptr);
            model_.materials.push_back(defaultMaterial_);
        }
        return defaultMaterial_;
    }

    // ---- Meshes ----

    void readMeshes() {
        for (std::size_t m = 0; m < gltf_.meshes.size(); ++m) {
            model_.meshes.push_back(readMesh(static_cast<int>(m)));
        }
    }

    GltfModel::MeshEntry readMesh(int index) {
        const tinygltf::Mesh& source = gltf_.meshes[static_cast<std::size_t>(index)];
        if (source.primitives.empty()) {
            fail("mesh {} has no primitives (an array of objects)", index);
        }
        GltfModel::MeshEntry entry;
        entry.mesh = std::make_shared<Mesh>(source.name.empty() ? fmt::format("Mesh{}", index) : source.name);
        std::vector<Primitive> parts;
        int highestJoint = -1;
        std::size_t repeats = 0;
        for (std::size_t p = 0; p < source.primitives.size(); ++p) {
            const std::string where = fmt::format("primitive {} of mesh {}", p, index);
            const tinygltf::Primitive& primitive = source.primitives[p];
            // A primitive that repeats an earlier one exactly draws nothing new: it is read once.
            const auto earlier = source.primitives.begin() + static_cast<std::ptrdiff_t>(p);
            if (std::find(source.primitives.begin(), earlier, primitive) != earlier) {
                ++repeats;
                continue;
            }
            // Parts and materials grow together, so sub-mesh p is drawn with material p. A skipped
            // point or line primitive adds to neither.
            if (auto part = readPrimitive(primitive, where, highestJoint)) {
                parts.push_back(std::move(*part));
                entry.materials.push_back(primitiveMaterial(primitive.material, where));
            }
        }
        if (repeats > 0) {
            Log::warning(
                fmt::format("Model '{}': mesh {} repeats {} of its primitives exactly; each is read once.",
                            model_.name, index, repeats));
        }
        highestJoints_.push_back(highestJoint);
        // When every primitive was skipped, the mesh counts as having 0 targets and stays empty,
        // but still gets its entry.
        const std::size_t targets = parts.empty() ? 0 : parts.front().targets.size();
        for (const Primitive& part : parts) {
            if (part.targets.size() != targets) {
                fail("the primitives of mesh {} have different numbers of morph targets", index);
            }
        }
        if (!source.weights.empty() && source.weights.size() != targets) {
            fail("mesh {} has {} morph target weights for {} targets", index, source.weights.size(), targets);
        }
        meshWeights_.push_back(blendShapeWeights(source.weights, fmt::format("mesh {}", index)));
        // fillMesh and addBlendShapes need at least one part; the latter takes the target count
        // from parts.front().
        if (!parts.empty()) {
            fillMesh(*entry.mesh, parts, index);
            addBlendShapes(*entry.mesh, parts, source);
        }
        return entry;
    }

    // glTF weights run from 0 to 1, while blend shapes here use percent, with the full shape at
    // 100: 0.25 becomes 25. An empty list stays empty.
    static std::vector<float> blendShapeWeights(const std::vector<double>& weights,
                                                const std::string& owner) {
        std::vector<float> out;
        for (double w : weights) {
            if (!std::isfinite(w)) {
                fail("{} has a morph target weight that is not finite", owner);
            }
            out.push_back(static_cast<float>(w * 100.0));
        }
        return out;
    }

    // Reads one primitive into engine space, or returns nothing for points and lines. highestJoint
    // is raised, not reset, so that it collects the maximum over all primitives of a mesh.
    std::optional<Primitive> readPrimitive(const tinygltf::Primitive& source, const std::string& where,
                                           int& highestJoint) const {
        if (source.mode < TINYGLTF_MODE_POINTS || source.mode > TINYGLTF_MODE_TRIANGLE_FAN) {
            fail("{} has the unknown mode {}", where, source.mode);
        }
        // Relies on the numeric order of the glTF modes, in which points and the three line modes
        // come before triangles.
        if (source.mode < TINYGLTF_MODE_TRIANGLES) {
            Log::warning(fmt::format("Model '{}': {} draws points or lines; skipped.", model_.name, where));
            return std::nullopt;
        }
        auto attribute = [&](const std::map<std::string, int>& attributes, const std::string& name) {
            const auto it = attributes.find(name);
            return it == attributes.end() ? -1 : it->second;
        };
        const int position = attribute(source.attributes, "POSITION");
        if (position < 0) {
            fail("{} has no POSITION", where);
        }
        Primitive part;
        // Read first because its length is the yardstick for the attributes below: perVertex
        // refuses a list with a different number of values.
        part.positions = flipX(
            vectors<glm::vec3>(read(position, "POSITION of " + where, {TINYGLTF_TYPE_VEC3}, Numbers::Float)));
        const std::size_t count = part.positions.size();
        // An attribute's values, one per vertex.
        auto perVertex = [&](const std::map<std::string, int>& attributes, const std::string& name,
                             std::initializer_list<int> types, Numbers numbers,
                             const std::string& owner = {}) -> std::optional<Values> {
            const int accessor = attribute(attributes, name);
            if (accessor < 0) {
                return std::nullopt;
            }
            const std::string what = owner + name;
            Values values = read(accessor, what + " of " + where, types, numbers);
            if (values.count() != count) {
                fail("{} has {} {} values for {} positions", where, values.count(), what, count);
            }
            return values;
        };
        const auto& attributes = source.attributes;
        if (auto normals = perVertex(attributes, "NORMAL", {TINYGLTF_TYPE_VEC3}, Numbers::Float)) {
            part.normals = flipX(vectors<glm::vec3>(*normals));
        }
        if (auto tangents = perVertex(attributes, "TANGENT", {TINYGLTF_TYPE_VEC4}, Numbers::Float)) {
            part.tangents = vectors<glm::vec4>(*tangents);
            for (glm::vec4& t : part.tangents) {
                // x is mirrored like other directions. The sign in w changes too, since a mirror
                // reverses the direction of the cross product from which the bitangent is built.
                t = glm::vec4(-t.x, t.y, t.z, -t.w);
            }
        }
        for (int c = 0; c < Mesh::kUVChannels; ++c) {
            if (auto uvs = perVertex(attributes, fmt::format("TEXCOORD_{}", c), {TINYGLTF_TYPE_VEC2},
                                     Numbers::FloatOrUnorm)) {
                auto& out = part.uvs[static_cast<std::size_t>(c)] = vectors<glm::vec2>(*uvs);
                for (glm::vec2& uv : out) {
                    // glTF counts v from the top of the image, the engine from the bottom: 0.25
                    // becomes 0.75.
                    uv.y = 1.0f - uv.y;
                }
            }
        }
        if (auto colors = perVertex(attributes, "COLOR_0", {TINYGLTF_TYPE_VEC3, TINYGLTF_TYPE_VEC4},
                                    Numbers::FloatOrUnorm)) {
            // Starting from white with alpha 1 gives RGB colours a full alpha; RGBA ones overwrite
            // it.
            part.colors.assign(count, glm::vec4(1.0f));
            for (std::size_t v = 0; v < count; ++v) {
                for (int k = 0; k < colors->components; ++k) {
                    part.colors[v][k] = static_cast<float>(colors->at(v, k));
                }
            }
        }
        readBoneWeights(attributes, part, perVertex, where, highestJoint);
        part.indices = readTriangles(source, count, where);
        for (std::size_t t = 0; t < source.targets.size(); ++t) {
            const auto& target = source.targets[t];
            Primitive::Target out;
            // Precedes the attribute name in messages, as in "morph target 0 POSITION of primitive
            // 1 of mesh 2".
            const std::string owner = fmt::format("morph target {} ", t);
            if (auto v = perVertex(target, "POSITION", {TINYGLTF_TYPE_VEC3}, Numbers::Float, owner)) {
                out.positions = flipX(vectors<glm::vec3>(*v));
            }
            if (auto v = perVertex(target, "NORMAL", {TINYGLTF_TYPE_VEC3}, Numbers::Float, owner)) {
                out.normals = flipX(vectors<glm::vec3>(*v));
            }
            // Morph tangents are VEC3 offsets without a handedness, so plain mirroring is enough,
            // unlike for the base tangents.
            if (auto v = perVertex(target, "TANGENT", {TINYGLTF_TYPE_VEC3}, Numbers::Float, owner)) {
                out.tangents = flipX(vectors<glm::vec3>(*v));
            }
            // Added even when it has no attributes, so that a target's position in the list
            // remains its number in the file.
            part.targets.push_back(std::move(out));
        }
        return part;
    }

    // Merges the sets JOINTS_0/WEIGHTS_0, JOINTS_1/WEIGHTS_1 and so on until neither half of a set
    // exists; a gap in the numbering ends the search. Each vertex keeps its four strongest
    // influences across the sets, rescaled at the end. perVertex brings the check that there is
    // one value per vertex.
    template <class PerVertex>
    static void readBoneWeights(const std::map<std::string, int>& attributes, Primitive& part,
                                PerVertex& perVertex, const std::string& where, int& highestJoint) {
        for (int set = 0;; ++set) {
            const std::string jointsName = fmt::format("JOINTS_{}", set);
            const std::string weightsName = fmt::format("WEIGHTS_{}", set);
            auto joints = perVertex(attributes, jointsName, {TINYGLTF_TYPE_VEC4}, Numbers::Joint);
            auto weights = perVertex(attributes, weightsName, {TINYGLTF_TYPE_VEC4}, Numbers::FloatOrUnorm);
            if (!joints && !weights) {
                break;
            }
            if (!joints || !weights) {
                fail("{} has {} without {}", where, joints ? jointsName : weightsName,
                     joints ? weightsName : jointsName);
            }
            // The first set creates the entries. For later sets the size already fits, so
            // influences gathered so far are kept.
            part.weights.resize(part.positions.size());
            for (std::size_t v = 0; v < part.weights.size(); ++v) {
                for (int k = 0; k < 4; ++k) {
                    const auto weight = static_cast<float>(weights->at(v, k));
                    if (weight < 0.0f) {
                        fail("{} has a negative bone weight", where);
                    }
                    // Unused slots have weight 0 and their joint number carries no meaning.
                    // Skipping them keeps such a number out of highestJoint, where it could make
                    // meshFor refuse a suitable skin.
                    if (weight > 0.0f) {
                        const auto joint = static_cast<int>(joints->at(v, k));
                        highestJoint = std::max(highestJoint, joint);
                        addInfluence(part.weights[v], joint, weight);
                    }
                }
            }
        }
        for (BoneWeight& w : part.weights) {
            // Makes up for dropped influences and rounding: five influences of 0.2 leave four with
            // a sum of 0.8, which become 0.25 each. A vertex without influences is left alone, as
            // dividing by 0 would give NaN.
            const float total = w.weight.x + w.weight.y + w.weight.z + w.weight.w;
            if (total > 0.0f) {
                w.weight /= total;
            }
        }
    }

    /// Triangle lists from the index accessor (or the vertices in order), rewound to our front faces.
    std::vector<int> readTriangles(const tinygltf::Primitive& source, std::size_t count,
                                   const std::string& where) const {
        std::vector<std::uint32_t> indices;
        if (source.indices >= 0) {
            const Values values =
                read(source.indices, "indices of " + where, {TINYGLTF_TYPE_SCALAR}, Numbers::Index);
            for (double v : values.numbers) {
                // Compared as a double before it is narrowed. The Index category admits unsigned
                // types alone, so there is no negative case to test.
                if (v >= static_cast<double>(count)) {
                    fail("{} has index {}, out of range ({} vertices)", where, static_cast<std::uint32_t>(v),
                         count);
                }
                indices.push_back(static_cast<std::uint32_t>(v));
            }
        } else {
            indices.resize(count);
            for (std::size_t v = 0; v < count; ++v) {
                indices[v] = static_cast<std::uint32_t>(v);
            }
        }
        std::vector<int> triangles;
        // Swaps the last two corners. Mirroring x turns a counter-clockwise triangle clockwise, so
        // the order is reversed along with it; the loops below can pass corners in glTF order.
        auto add = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
            triangles.insert(triangles.end(),
                             {static_cast<int>(a), static_cast<int>(c), static_cast<int>(b)});
        };
        const std::size_t n = indices.size();
        if (source.mode == TINYGLTF_MODE_TRIANGLES) {
            if (n % 3 != 0) {
                fail("{} has {} indices, not a multiple of 3", where, n);
            }
            for (std::size_t i = 0; i < n; i += 3) {
                add(indices[i], indices[i + 1], indices[i + 2]);
            }
        } else if (source.mode == TINYGLTF_MODE_TRIANGLE_STRIP) {
            // Every second triangle of a strip runs the other way and gets two corners exchanged:
            // i = 0 uses 0, 1, 2 and i = 1 uses 1, 3, 2. The bound is written i + 2 < n because n
            // - 2 would wrap for fewer than two indices; such strips give no triangles.
            for (std::size_t i = 0; i + 2 < n; ++i) {
                const std::size_t odd = i % 2;
                add(indices[i], indices[i + 1 + odd], indices[i + 2 - odd]);
            }
        } else {
            // Triangles share corner 0: five indices give (1, 2, 0), (2, 3, 0) and (3, 4, 0).
            // Fewer than three give none.
            for (std::size_t i = 1; i + 1 < n; ++i) {
                add(indices[i], indices[i + 1], indices[0]);
            }
        }
        return triangles;
    }

    /// Vertices and sub-meshes of all parts; see GltfLoader.h for attributes only some parts have.
    static void fillMesh(Mesh& mesh, const std::vector<Primitive>& parts, int index) {
        // Each primitive is within the limit by itself, but their sum need not be. The check comes
        // before the lists are joined and before baseVertex adds up the counts as int.
        std::size_t total = 0;
        for (const Primitive& part : parts) {
            total += part.positions.size();
        }
        if (total > GltfLoader::kMaxElements) {
            fail("mesh {} has {} vertices, more than {}", index, total, GltfLoader::kMaxElements);
        }
        mesh.setVertices(gather(
            parts, [](const Primitive& p) -> auto& { return p.positions; }, glm::vec3(0.0f)));
        for (int c = 0; c < Mesh::kUVChannels; ++c) {
            auto uvs = [c](const Primitive& p) -> auto& {
                return p.uvs[static_cast<std::size_t>(c)];
            };
            if (anyHas(parts, uvs)) {
                mesh.setUVs(c, gather(parts, uvs, glm::vec2(0.0f)));
            }
        }
        auto colors = [](const Primitive& p) -> auto& {
            return p.colors;
        };
        if (anyHas(parts, colors)) {
            mesh.setColors(gather(parts, colors, glm::vec4(1.0f)));
        }
        auto weights = [](const Primitive& p) -> auto& {
            return p.weights;
        };
        if (anyHas(parts, weights)) {
            mesh.setBoneWeights(gather(parts, weights, BoneWeight{}));
        }
        // Chosen from the joined vertex count before triangles are set. Up to 65535 vertices, the
        // highest index is 65534 and fits 16 bits.
        mesh.setIndexFormat(total > std::numeric_limits<std::uint16_t>::max() ? IndexFormat::UInt32
                                                                              : IndexFormat::UInt16);
        mesh.setSubMeshCount(static_cast<int>(parts.size()));
        int baseVertex = 0;
        for (std::size_t p = 0; p < parts.size(); ++p) {
            // The indices stay relative to their part and baseVertex shifts them: after a first
            // part of 4 vertices, index 0 of the second means vertex 4.
            mesh.setTriangles(parts[p].indices, static_cast<int>(p), baseVertex);
            baseVertex += static_cast<int>(parts[p].positions.size());
        }
        auto normals = [](const Primitive& p) -> auto& {
            return p.normals;
        };
        if (anyHas(parts, normals)) {
            // Computed for the whole mesh first, which takes the triangles set above, then
            // overwritten where a part brought its own. If no part has normals, none are set here.
            mesh.recalculateNormals();
            mesh.setNormals(keepGiven(parts, normals, mesh.normals()));
        }
        auto tangents = [](const Primitive& p) -> auto& {
            return p.tangents;
        };
        if (anyHas(parts, tangents)) {
            // Without texture coordinates in channel 0 there is no direction to derive tangents
            // from, so parts that lack them get +x with handedness 1. Tangents come after normals
            // so that the recalculation can use the final ones.
            std::vector<glm::vec4> computed(total, glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
            if (!mesh.uv(0).empty()) {
                mesh.recalculateTangents();
                computed = mesh.tangents();
            }
            mesh.setTangents(keepGiven(parts, tangents, computed));
        }
        mesh.recalculateBounds();
    }

    /// The parts' own values where they have them, `computed` elsewhere.
    template <class T, class Get>
    static std::vector<T> keepGiven(const std::vector<Primitive>& parts, Get get, std::vector<T> computed) {
        // `computed` must hold one value per vertex of the joined mesh. The start moves on by the
        // part's vertex count even when it gave nothing: with parts of 4 and 3 vertices and values
        // in the second alone, elements 4 to 6 are replaced.
        std::size_t start = 0;
        for (const Primitive& part : parts) {
            const std::vector<T>& given = get(part);
            std::copy(given.begin(), given.end(), computed.begin() + static_cast<std::ptrdiff_t>(start));
            start += part.positions.size();
        }
        return computed;
    }

    // Gives each morph target one frame at weight 100, which matches the percent scale of
    // blendShapeWeights. readMesh has made sure that all parts have the same number of targets, so
    // p.targets[t] exists for each of them.
    static void addBlendShapes(Mesh& mesh, const std::vector<Primitive>& parts,
                               const tinygltf::Mesh& source) {
        const std::size_t targets = parts.front().targets.size();
        for (std::size_t t = 0; t < targets; ++t) {
            // Builds a getter for gather and anyHas from a pointer to one of the target's lists.
            // The inner lambda copies t and field because it outlives the call that made it.
            auto member = [t](std::vector<glm::vec3> Primitive::Target::*field) {
                return [ t, field ](const Primitive& p) -> auto& {
                    return p.targets[t].*field;
                };
            };
            auto positions = member(&Primitive::Target::positions);
            auto normals = member(&Primitive::Target::normals);
            auto tangents = member(&Primitive::Target::tangents);
            const glm::vec3 zero(0.0f);
            std::string name = targetName(source, t);
            // Shapes are looked up by name, so a repeated name gets its target number: a second
            // "Smile" at target 3 becomes "Smile (3)".
            if (mesh.getBlendShapeIndex(name) >= 0) {
                name = fmt::format("{} ({})", name, t);
            }
            // Positions are passed even if no part has them, as zeros. Normals and tangents are
            // passed empty when no part has them, and padded with zeros when some do.
            mesh.addBlendShapeFrame(
                name, 100.0f, gather(parts, positions, zero),
                anyHas(parts, normals) ? gather(parts, normals, zero) : std::vector<glm::vec3>{},
                anyHas(parts, tangents) ? gather(parts, tangents, zero) : std::vector<glm::vec3>{});
        }
    }

    // Names are not part of core glTF; many exporters put them in the mesh's extras as
    // "targetNames". A missing list, a list that is too short, an empty name or one that is not a
    // string falls back to the target's number.
    static std::string targetName(const tinygltf::Mesh& mesh, std::size_t target) {
        const tinygltf::Value& extras = mesh.extras;
        if (extras.IsObject() && extras.Has("targetNames")) {
            const tinygltf::Value& names = extras.Get("targetNames");
            if (names.IsArray() && target < names.ArrayLen()) {
                const tinygltf::Value& name = names.Get(static_cast<int>(target));
                if (name.IsString() && !name.Get<std::string>().empty()) {
                    return name.Get<std::string>();
                }
            }
        }
        return fmt::format("Target{}", target);
    }

    // ---- Skins ----

    void readSkins() {
        for (std::size_t s = 0; s < gltf_.skins.size(); ++s) {
            const tinygltf::Skin& source = gltf_.skins[s];
            GltfModel::Skin skin;
            skin.name = source.name.empty() ? fmt::format("Skin{}", s) : source.name;
            if (source.joints.empty()) {
                fail("skin {} has no joints", s);
            }
            for (int joint : source.joints) {
                if (!item(model_.nodes, joint)) {
                    fail("skin {} has joint {}, which does not exist", s, joint);
                }
            }
            skin.joints = source.joints;
            // Identity matrices stand in when the file gives no inverse bind matrices, as glTF
            // prescribes.
            std::vector<glm::mat4> bindposes(skin.joints.size(), glm::mat4(1.0f));
            if (source.inverseBindMatrices >= 0) {
                const Values matrices =
                    read(source.inverseBindMatrices, fmt::format("inverse bind matrices of skin {}", s),
                         {TINYGLTF_TYPE_MAT4}, Numbers::Float);
                // Extra matrices are tolerated and ignored, but each joint needs one. Matrix j
                // starts at number j * 16, and the mirroring on both sides fits because mesh space
                // and joint space are both mirrored.
                if (matrices.count() < skin.joints.size()) {
                    fail("skin {} has {} inverse bind matrices for {} joints", s, matrices.count(),
                         skin.joints.size());
                }
                for (std::size_t j = 0; j < bindposes.size(); ++j) {
                    bindposes[j] = convertMatrix(matrixFrom(&matrices.numbers[j * 16]));
                }
            }
            if (source.skeleton >= 0 && !item(model_.nodes, source.skeleton)) {
                fail("skin {} has the skeleton node {}, which does not exist", s, source.skeleton);
            }
            // May be -1 when the file names no skeleton node and the joints share no ancestor.
            skin.rootBone = source.skeleton >= 0 ? source.skeleton : commonAncestor(skin.joints);
            model_.skins.push_back(std::move(skin));
            bindposes_.push_back(std::move(bindposes));
        }
    }

    /// The nearest node that is (or is an ancestor of) every one of `joints`; -1 when they are in separate
    /// trees.
    int commonAncestor(const std::vector<int>& joints) const {
        // The chain runs from the first joint upwards. Each joint climbs until it meets the chain,
        // and the meeting point furthest up wins: with chain 5, 2, 0 and another joint 7 below
        // node 2, the meeting position is 1 and the answer node 2. `joints` must not be empty,
        // which readSkins checks beforehand.
        std::vector<int> chain; // the first joint up to its root
        for (int n = joints.front(); n >= 0; n = model_.nodes[static_cast<std::size_t>(n)].parent) {
            chain.push_back(n);
        }
        std::size_t lowest = 0;
        for (int joint : joints) {
            int n = joint;
            auto found = chain.end();
            while (n >= 0 && (found = std::find(chain.begin(), chain.end(), n)) == chain.end()) {
                n = model_.nodes[static_cast<std::size_t>(n)].parent;
            }
            if (found == chain.end()) {
                return -1;
            }
            lowest = std::max(lowest, static_cast<std::size_t>(found - chain.begin()));
        }
        return chain[lowest];
    }

    // ---- Animations ----

    void readAnimations() {
        // One clip per glTF animation, in order. Channels that cannot be used are left out with a
        // warning, so a clip may end up with fewer channels than the file lists, or with none.
        for (std::size_t a = 0; a < gltf_.animations.size(); ++a) {
            const tinygltf::Animation& source = gltf_.animations[a];
            auto clip = std::make_shared<AnimationClip>();
            clip->name = source.name.empty() ? fmt::format("Animation{}", a) : source.name;
            for (std::size_t c = 0; c < source.channels.size(); ++c) {
                const std::string where = fmt::format("channel {} of animation {}", c, a);
                if (auto channel = readChannel(source, source.channels[c], where)) {
                    clip->channels.push_back(std::move(*channel));
                }
            }
            model_.animations.push_back(std::move(clip));
        }
    }

    // Returns nothing for a channel that can be left out, such as an unknown path or no target
    // node, and fails the whole load for one that contradicts itself. Keys and values are
    // converted to engine space and units here, so playback needs no knowledge of glTF.
    std::optional<AnimationClip::Channel> readChannel(const tinygltf::Animation& animation,
                                                      const tinygltf::AnimationChannel& source,
                                                      const std::string& where) const {
        static const std::map<std::string, AnimationPath> kPaths = {
            {"translation", AnimationPath::Translation},
            {"rotation", AnimationPath::Rotation},
            {"scale", AnimationPath::Scale},
            {"weights", AnimationPath::BlendShapeWeights}};
        const auto path = kPaths.find(source.target_path);
        if (path == kPaths.end()) {
            Log::warning(fmt::format("Model '{}': {} animates \"{}\", which is not read; skipped.",
                                     model_.name, where, source.target_path));
            return std::nullopt;
        }
        if (source.target_node < 0) {
            Log::warning(fmt::format("Model '{}': {} has no target node; skipped.", model_.name, where));
            return std::nullopt;
        }
        const GltfModel::Node* node = item(model_.nodes, source.target_node);
        if (!node) {
            fail("{} targets node {}, which does not exist", where, source.target_node);
        }
        const tinygltf::AnimationSampler* sampler = item(animation.samplers, source.sampler);
        if (!sampler) {
            fail("{} refers to sampler {}, which does not exist", where, source.sampler);
        }
        static const std::map<std::string, AnimationInterpolation> kInterpolations = {
            {"STEP", AnimationInterpolation::Step},
            {"LINEAR", AnimationInterpolation::Linear},
            {"CUBICSPLINE", AnimationInterpolation::CubicSpline}};
        const auto interpolation = kInterpolations.find(sampler->interpolation);
        if (interpolation == kInterpolations.end()) {
            fail("{} has the unknown interpolation \"{}\"", where, sampler->interpolation);
        }
        AnimationClip::Channel channel;
        channel.target = source.target_node;
        channel.path = path->second;
        channel.interpolation = interpolation->second;

        const Values input =
            read(sampler->input, "key times of " + where, {TINYGLTF_TYPE_SCALAR}, Numbers::Float);
        for (std::size_t k = 0; k < input.numbers.size(); ++k) {
            // Equal times are refused too, so that no segment between keys has zero length. The
            // times come from 32-bit floats, so the cast back to float is exact and they remain
            // strictly increasing.
            if (input.numbers[k] < 0.0 || (k > 0 && input.numbers[k] <= input.numbers[k - 1])) {
                fail("{} has key times that are negative or not increasing", where);
            }
            channel.times.push_back(static_cast<float>(input.numbers[k]));
        }
        if (channel.times.empty()) {
            fail("{} has no keys", where);
        }
        // These defaults serve translation and scale, for which channel.components also keeps its
        // initial value.
        int type = TINYGLTF_TYPE_VEC3;
        Numbers numbers = Numbers::Float;
        switch (channel.path) {
        case AnimationPath::Rotation:
            type = TINYGLTF_TYPE_VEC4;
            numbers = Numbers::FloatOrNorm;
            channel.components = 4;
            break;
        case AnimationPath::BlendShapeWeights: {
            type = TINYGLTF_TYPE_SCALAR;
            numbers = Numbers::FloatOrNorm;
            // node->mesh is set by bindNodes, so that must have run. A node without a mesh has a
            // negative index here, which gives null and so a count of 0.
            const GltfModel::MeshEntry* mesh = item(model_.meshes, node->mesh);
            channel.components = mesh && mesh->mesh ? mesh->mesh->blendShapeCount() : 0;
            if (channel.components == 0) {
                fail("{} animates the morph target weights of node {}, which has no morph targets", where,
                     source.target_node);
            }
            break;
        }
        default:
            break;
        }
        const Values output = read(sampler->output, "values of " + where, {type}, numbers);
        // A cubic spline key holds an in-tangent, a value and an out-tangent. A rotation thus has
        // 4 * 3 = 12 numbers per key, or 60 for 5 keys. For weights, each key has one number per
        // blend shape, stored as separate scalars.
        const std::size_t perKey = static_cast<std::size_t>(channel.components) *
                                   (channel.interpolation == AnimationInterpolation::CubicSpline ? 3 : 1);
        if (output.numbers.size() != channel.times.size() * perKey) {
            fail("{} has {} numbers for {} keys, expected {}", where, output.numbers.size(),
                 channel.times.size(), channel.times.size() * perKey);
        }
        channel.values.reserve(output.numbers.size());
        for (std::size_t i = 0; i < output.numbers.size(); ++i) {
            // The remainder works for cubic splines as well, since tangents and values are whole
            // groups of the same size: for a rotation, number 13 is component 1, so y is negated.
            const auto component = static_cast<int>(i % static_cast<std::size_t>(channel.components));
            auto value = static_cast<float>(output.numbers[i]);
            // Our space (see GltfLoader.h): translations get -x, rotations (x, y, z, w) become
            // (x, -y, -z, w); tangents are converted like the values.
            if ((channel.path == AnimationPath::Translation && component == 0) ||
                (channel.path == AnimationPath::Rotation && (component == 1 || component == 2))) {
                value = -value;
            } else if (channel.path == AnimationPath::BlendShapeWeights) {
                value *= 100.0f;
            }
            channel.values.push_back(value);
        }
        return channel;
    }

    // ---- What the nodes draw ----

    void bindNodes() {
        // Sized before copies are appended to model_.meshes, so it has one entry per glTF mesh and
        // is indexed by the glTF number.
        baseSkin_.assign(model_.meshes.size(), -1);
        for (std::size_t i = 0; i < gltf_.nodes.size(); ++i) {
            const tinygltf::Node& source = gltf_.nodes[i];
            GltfModel::Node& node = model_.nodes[i];
            if (source.skin >= 0 && !item(model_.skins, source.skin)) {
                fail("node {} refers to skin {}, which does not exist", i, source.skin);
            }
            if (source.mesh < 0) {
                continue;
            }
            if (!item(gltf_.meshes, source.mesh)) {
                fail("node {} refers to mesh {}, which does not exist", i, source.mesh);
            }
            // Set for nodes with a mesh alone; a skin on a node without one is checked for
            // existence and otherwise ignored.
            node.skin = source.skin;
            node.mesh = meshFor(source.mesh, source.skin);
            const int shapes = model_.meshes[static_cast<std::size_t>(source.mesh)].mesh->blendShapeCount();
            if (!source.weights.empty() && source.weights.size() != static_cast<std::size_t>(shapes)) {
                fail("node {} has {} morph target weights for {} targets", i, source.weights.size(), shapes);
            }
            // Weights on the node replace the mesh's own as a whole; they are not mixed.
            // meshWeights_ is indexed by the glTF mesh, not by node.mesh, which may be a copy.
            node.blendShapeWeights = source.weights.empty()
                                         ? meshWeights_[static_cast<std::size_t>(source.mesh)]
                                         : blendShapeWeights(source.weights, fmt::format("node {}", i));
        }
    }

    /// The mesh entry of a glTF mesh drawn with a skin: the mesh itself for its first skin, a copy with
    /// the other skin's bind poses for every further one.
    int meshFor(int mesh, int skin) {
        if (skin < 0) {
            return mesh;
        }
        const auto m = static_cast<std::size_t>(mesh);
        const auto& joints = model_.skins[static_cast<std::size_t>(skin)].joints;
        // The highest joint is an index, so a mesh that uses joint 5 needs a skin of at least 6
        // joints. An unweighted mesh has -1 and passes with any skin.
        if (highestJoints_[m] >= static_cast<int>(joints.size())) {
            fail("mesh {} uses joint {}, but skin {} has {} joints", mesh, highestJoints_[m], skin,
                 joints.size());
        }
        // The first skin to arrive binds the mesh itself, so the common case of one skin per mesh
        // needs no copy.
        if (baseSkin_[m] < 0) {
            baseSkin_[m] = skin;
            model_.meshes[m].mesh->setBindposes(bindposes_[static_cast<std::size_t>(skin)]);
        }
        if (baseSkin_[m] == skin) {
            return mesh;
        }
        // The current size is the index the copy is about to get. Nodes with the same mesh and
        // skin find the existing entry. With 3 meshes, mesh 2 used with skin 0 and then skin 1
        // gives entries 2 and 3.
        const auto [it, added] =
            skinnedCopies_.try_emplace({mesh, skin}, static_cast<int>(model_.meshes.size()));
        if (added) {
            // Mesh data is copied because bind poses belong to the mesh, while the materials stay
            // shared with the original entry.
            GltfModel::MeshEntry copy{model_.meshes[m].mesh->copy(), model_.meshes[m].materials};
            copy.mesh->setBindposes(bindposes_[static_cast<std::size_t>(skin)]);
            model_.meshes.push_back(std::move(copy));
        }
        return it->second;
    }

    // Owned by the caller of the constructor; spans from viewBytes point into its buffers.
    const tinygltf::Model& gltf_;
    GltfModel model_;
    // Null until a primitive without a material appears.
    std::shared_ptr<Material> defaultMaterial_;
    std::vector<int> highestJoints_;                   // per glTF mesh: the highest joint index weighted
    std::vector<std::vector<float>> meshWeights_;      // per glTF mesh: initial blend-shape weights
    std::vector<std::vector<glm::mat4>> bindposes_;    // per skin
    std::vector<int> baseSkin_;                        // per glTF mesh: the skin its own entry is bound to
    std::map<std::pair<int, int>, int> skinnedCopies_; // (glTF mesh, skin) → mesh entry of a copy
};

} // namespace

// The file name without extension becomes the model's name, and its folder the base for files it
// refers to. The kind of a read failure is passed on, so a missing file can be told apart from an
// unreadable one.
Result<GltfModel> GltfLoader::load(const std::filesystem::path& path) {
    auto bytes = readLimited(path);
    if (!bytes) {
        return Result<GltfModel>::failure(bytes.kind(), bytes.error());
    }
    return decode(bytes.value(), path.stem().string(), path.parent_path());
}

Result<GltfModel> GltfLoader::decode(std::span<const std::uint8_t> bytes, const std::string& name,
                                     const std::filesystem::path& baseDirectory) {
    auto failure = [&](std::string reason) {
        while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ')) {
            reason.pop_back(); // tinygltf ends its messages with a full stop
        }
        return Result<GltfModel>::failure(StorageError::Unreadable,
                                          fmt::format("The model \"{}\" cannot be read: {}.", name, reason));
    };
    // tinygltf takes the length as an unsigned int; a larger size would be cut down by the cast
    // below.
    if (bytes.size() > std::numeric_limits<unsigned int>::max()) {
        return failure("it is too large");
    }
    tinygltf::TinyGLTF parser;
    // Replaces tinygltf's own file functions, so files named in the model go through readLimited,
    // and images are kept encoded instead of being decoded by the parser.
    parser.SetFsCallbacks({&fileExists, &expandFilePath, &readWholeFile, &writeWholeFile, nullptr});
    parser.SetImageLoader(&keepEncodedImage, nullptr);
    tinygltf::Model gltf;
    std::string error;
    std::string warning;
    const auto length = static_cast<unsigned int>(bytes.size());
    const std::string base = baseDirectory.string();
    // The first four bytes tell the two forms apart, whatever the file is called. The size test
    // keeps the comparison within short or empty input.
    const bool binary = bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0;
    try {
        // Must come before the parser, as it refuses JSON nested too deeply for recursive code and
        // wrong kinds of values that the parser would pass over.
        checkJson(binary ? glbJson(bytes)
                         : std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        const bool parsed =
            binary ? parser.LoadBinaryFromMemory(&gltf, &error, &warning, bytes.data(), length, base)
                   : parser.LoadASCIIFromString(&gltf, &error, &warning,
                                                reinterpret_cast<const char*>(bytes.data()), length, base);
        // Logged before the result is looked at, so that warnings are not lost when parsing fails.
        if (!warning.empty()) {
            Log::warning(fmt::format("Model '{}': {}", name, oneLine(warning)));
        }
        if (!parsed) {
            return failure(error.empty() ? "it is not a glTF file" : oneLine(error));
        }
        // A required extension means that the file cannot be shown correctly without it, so the
        // load is refused. Extensions that are merely used do not stop it.
        if (!gltf.extensionsRequired.empty()) {
            return failure(fmt::format("it requires the extension {}, which is not supported",
                                       fmt::join(gltf.extensionsRequired, ", ")));
        }
        return Converter(gltf, name).run();
    } catch (const Invalid& invalid) {
        // Invalid does not derive from std::exception and needs its own handler. The other one
        // takes what the libraries throw, so both end as a failed result instead of leaving this
        // method.
        return failure(invalid.reason);
    } catch (const std::exception& exception) {
        return failure(exception.what());
    }
}

// The scene is touched only after the whole file has been converted, so a failed load leaves no
// objects behind. Kind and message of the failure are passed on unchanged.
Result<Ref<GameObject>> GltfLoader::loadIntoScene(const std::filesystem::path& path, Transform* parent) {
    auto model = load(path);
    if (!model) {
        return Result<Ref<GameObject>>::failure(model.kind(), model.error());
    }
    return Ref<GameObject>(model->instantiate(parent));
}

} // namespace engine
