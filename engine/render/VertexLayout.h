#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace engine {

/// Vertex attributes, in the order they are packed into a vertex record.
enum class VertexAttribute : std::uint8_t {
    Position,     ///< 3 × float32
    Normal,       ///< 3 × float32
    Tangent,      ///< 4 × float32 (w = handedness)
    Color,        ///< 4 × float32 (RGBA)
    TexCoord0,    ///< 2 × float32 (first UV set)
    TexCoord1,    ///< 2 × float32
    TexCoord2,    ///< 2 × float32
    TexCoord3,    ///< 2 × float32
    BlendWeight,  ///< 4 × float32 (skinning weights)
    BlendIndices, ///< 4 × int32 (bone indices)
};
inline constexpr int kVertexAttributeCount = 10;

/// Component type of an attribute.
enum class VertexAttributeFormat : std::uint8_t { Float32, SInt32 };

/// Where one attribute lives inside a vertex record.
struct VertexAttributeDescriptor {
    VertexAttribute attribute;
    VertexAttributeFormat format;
    int dimension; ///< components (each 4 bytes)
    int offset;    ///< bytes from the start of the record

    int size() const { return dimension * 4; }
    bool operator==(const VertexAttributeDescriptor&) const = default;
};

/// The interleaved vertex record of a mesh's vertex buffer (stream 0): the attributes a mesh has, tightly
/// packed in `VertexAttribute` order, every component 4 bytes, no padding. A mesh with positions, normals,
/// tangents, colours and four UV sets therefore has a stride of 12 + 12 + 16 + 16 + 4 × 8 = 88 bytes.
class VertexLayout {
public:
    /// The empty layout (stride 0).
    VertexLayout() = default;
    /// The layout of the given attributes (bit i set = `VertexAttribute` i present).
    static VertexLayout fromMask(std::uint32_t attributeMask);
    /// Format and dimension of an attribute (offset 0).
    static VertexAttributeDescriptor describe(VertexAttribute attribute);

    const std::vector<VertexAttributeDescriptor>& attributes() const { return attributes_; }
    /// Bytes of one vertex record.
    int stride() const { return stride_; }
    std::uint32_t mask() const { return mask_; }
    bool has(VertexAttribute attribute) const { return find(attribute) != nullptr; }
    /// The attribute's descriptor, or null when the layout does not have it.
    const VertexAttributeDescriptor* find(VertexAttribute attribute) const;
    /// Byte offset of the attribute in the record, -1 when absent.
    int offset(VertexAttribute attribute) const;

    /// Writes `values` (one attribute value per vertex, `size()` bytes each) into the attribute's slot of
    /// consecutive records. Too few records, a wrong value size or an absent attribute log an error.
    void write(std::span<std::byte> records, VertexAttribute attribute,
               std::span<const std::byte> values) const;
    /// Reads the attribute's slot of consecutive records into `values` (the opposite of `write`).
    void read(std::span<const std::byte> records, VertexAttribute attribute,
              std::span<std::byte> values) const;

    bool operator==(const VertexLayout& other) const { return mask_ == other.mask_; }

private:
    const VertexAttributeDescriptor* checked(std::size_t recordBytes, VertexAttribute attribute,
                                             std::size_t valueBytes) const;

    std::vector<VertexAttributeDescriptor> attributes_;
    int stride_ = 0;
    std::uint32_t mask_ = 0;
};

} // namespace engine
