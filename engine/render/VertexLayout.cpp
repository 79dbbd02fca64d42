/*
 * Packs vertex attributes into interleaved records and copies single attributes in and out of
 * them. A layout is built once from a bit mask, which fixes each attribute's offset and the
 * stride; write and read then validate through checked and step over the records by that stride.
 * The layout owns no vertex data, so callers pass the buffers each time.
 */
#include "engine/render/VertexLayout.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cstring>

namespace engine {

VertexAttributeDescriptor VertexLayout::describe(VertexAttribute attribute) {
    using F = VertexAttributeFormat;
    switch (attribute) {
    case VertexAttribute::Position:
    case VertexAttribute::Normal:
        return {attribute, F::Float32, 3, 0};
    case VertexAttribute::Tangent:
    case VertexAttribute::Color:
    case VertexAttribute::BlendWeight:
        return {attribute, F::Float32, 4, 0};
    case VertexAttribute::BlendIndices:
        return {attribute, F::SInt32, 4, 0};
    // The four UV sets end up here; a new attribute of another shape needs its own case.
    default:
        return {attribute, F::Float32, 2, 0};
    }
}

// Walks the bits in ascending order, so the running stride is the next attribute's offset. Mask
// 0x13 (position, normal, first UV set) gives offsets 0, 12 and 24 and a stride of 32.
VertexLayout VertexLayout::fromMask(std::uint32_t attributeMask) {
    VertexLayout layout;
    for (int i = 0; i < kVertexAttributeCount; ++i) {
        if ((attributeMask & (1u << i)) != 0) {
            VertexAttributeDescriptor d = describe(static_cast<VertexAttribute>(i));
            d.offset = layout.stride_;
            layout.stride_ += d.size();
            layout.attributes_.push_back(d);
            // The mask is rebuilt from accepted bits, so unknown high bits drop out and equal
            // masks mean equal layouts, which operator== relies on.
            layout.mask_ |= 1u << i;
        }
    }
    return layout;
}

const VertexAttributeDescriptor* VertexLayout::find(VertexAttribute attribute) const {
    const auto it = std::find_if(attributes_.begin(), attributes_.end(),
                                 [attribute](const auto& d) { return d.attribute == attribute; });
    // The pointer refers into attributes_, so it must not outlive this layout.
    return it == attributes_.end() ? nullptr : &*it;
}

int VertexLayout::offset(VertexAttribute attribute) const {
    const VertexAttributeDescriptor* d = find(attribute);
    return d ? d->offset : -1;
}

const VertexAttributeDescriptor* VertexLayout::checked(std::size_t recordBytes, VertexAttribute attribute,
                                                       std::size_t valueBytes) const {
    const VertexAttributeDescriptor* d = find(attribute);
    if (!d) {
        Log::error(fmt::format("Vertex layout has no attribute {}.", static_cast<int>(attribute)));
        return nullptr;
    }
    const auto size = static_cast<std::size_t>(d->size());
    // Values must be whole elements, and their count times the stride must fit the records. With a
    // stride of 32, 36 bytes of positions are 3 vertices and need 96 record bytes; spare records
    // are allowed.
    if (valueBytes % size != 0 || valueBytes / size * static_cast<std::size_t>(stride_) > recordBytes) {
        Log::error(fmt::format("Vertex attribute {}: {} bytes of values do not fit {} bytes of records.",
                               static_cast<int>(attribute), valueBytes, recordBytes));
        return nullptr;
    }
    return d;
}

void VertexLayout::write(std::span<std::byte> records, VertexAttribute attribute,
                         std::span<const std::byte> values) const {
    const VertexAttributeDescriptor* d = checked(records.size(), attribute, values.size());
    if (!d) {
        return;
    }
    const auto size = static_cast<std::size_t>(d->size());
    std::byte* out = records.data() + d->offset;
    // i advances over tightly packed values while out jumps whole records: a normal at offset 12
    // with stride 32 lands at bytes 12, 44 and 76. Bytes of other attributes stay untouched.
    for (std::size_t i = 0; i < values.size(); i += size, out += stride_) {
        std::memcpy(out, values.data() + i, size);
    }
}

void VertexLayout::read(std::span<const std::byte> records, VertexAttribute attribute,
                        std::span<std::byte> values) const {
    const VertexAttributeDescriptor* d = checked(records.size(), attribute, values.size());
    if (!d) {
        return;
    }
    const auto size = static_cast<std::size_t>(d->size());
    const std::byte* in = records.data() + d->offset;
    // The same walk as in write with the copy reversed, so the number of vertices read follows
    // from the size of values.
    for (std::size_t i = 0; i < values.size(); i += size, in += stride_) {
        std::memcpy(values.data() + i, in, size);
    }
}

} // namespace engine
