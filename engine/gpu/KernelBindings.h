#pragma once

#include "engine/gpu/AppendBufferView.h"
#include "engine/gpu/ComputeBuffer.h"

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace engine {

class ComputeShader;
class Texture2D;

/// What a kernel's `bind` sees of one dispatch: the shader's values and keywords and the kernel's buffers and
/// textures, all by property id (`ShaderProperty::id`).
///
/// Values that were never set read as zero; integer, float and boolean values convert into each other.
/// `buffer`, `appendBuffer` and `texture` require their binding: when it is missing, released or of the wrong
/// kind the dispatch fails with an error naming shader, kernel and property, and runs no invocation.
class KernelBindings {
public:
    ///@{
    /// The shader's value `id` as one type (see above for unset values and conversions).
    int getInt(int id) const;
    float getFloat(int id) const;
    bool getBool(int id) const;
    glm::vec4 getVector(int id) const;
    glm::mat4 getMatrix(int id) const;
    ///@}
    ///@{
    /// The shader's array value `id` (empty when unset).
    std::span<const int> getInts(int id) const;
    std::span<const float> getFloats(int id) const;
    std::span<const glm::vec4> getVectorArray(int id) const;
    std::span<const glm::mat4> getMatrixArray(int id) const;
    ///@}
    /// True when the shader has `keyword` enabled.
    bool isKeywordEnabled(std::string_view keyword) const;

    ///@{
    /// True when a valid buffer (texture) is bound (for bindings that are only needed sometimes).
    bool hasBuffer(int id) const;
    bool hasTexture(int id) const;
    ///@}

    /// The bound buffer as elements of T (see `ComputeBuffer::view`); a const T reads, any other T writes.
    template <class T>
    std::span<T> buffer(int id) {
        ComputeBuffer bound = require(id, sizeof(T), alignof(T), false);
        return bound.isValid() ? bound.view<T>() : std::span<T>{};
    }
    /// The bound append buffer with its counter.
    template <class T>
    AppendBufferView<T> appendBuffer(int id) {
        ComputeBuffer bound = require(id, sizeof(T), alignof(T), true);
        return bound.isValid() ? bound.appendView<T>() : AppendBufferView<T>{};
    }
    /// The bound texture (null when the dispatch failed for it).
    const Texture2D* texture(int id);

    /// Fails the dispatch for a reason of the kernel's own, e.g. a value out of range.
    void fail(std::string_view reason);
    /// True once the dispatch has failed (a missing binding or `fail`).
    bool failed() const { return !failures_.empty(); }

private:
    friend class ComputeShader;
    KernelBindings(const ComputeShader& shader, int kernel) : shader_(shader), kernel_(kernel) {}

    /// The bound buffer when it can be viewed as asked; otherwise records the failure and returns no buffer.
    ComputeBuffer require(int id, std::size_t elementSize, std::size_t alignment, bool append);

    const ComputeShader& shader_;
    int kernel_;
    std::string failures_;
};

} // namespace engine
