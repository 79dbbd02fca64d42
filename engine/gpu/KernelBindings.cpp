/*
 * Resolves property ids for one dispatch of a kernel. Values and keywords come from the shader as
 * a whole, buffers and textures from the slot of `kernel_`. Value getters fall back to zero or an
 * empty span, while required bindings go through `require` or `texture`, which record each problem
 * in `failures_`, and that makes `failed` true.
 */
#include "engine/gpu/KernelBindings.h"

#include "engine/gpu/ComputeShader.h"
#include "engine/gpu/ShaderProperty.h"

#include <fmt/format.h>

namespace engine {
namespace {

template <class T>
std::span<const T> arrayOf(const std::vector<T>* values) {
    return values != nullptr ? std::span<const T>(*values) : std::span<const T>{};
}

} // namespace

// Scalars are all stored as double, so 2.7 set as a float reads back here as 2; a vector or matrix
// under the id reads as 0.
int KernelBindings::getInt(int id) const {
    const double* v = shader_.value<double>(id);
    return v != nullptr ? static_cast<int>(*v) : 0;
}

float KernelBindings::getFloat(int id) const {
    const double* v = shader_.value<double>(id);
    return v != nullptr ? static_cast<float>(*v) : 0.0f;
}

bool KernelBindings::getBool(int id) const {
    const double* v = shader_.value<double>(id);
    return v != nullptr && *v != 0.0;
}

glm::vec4 KernelBindings::getVector(int id) const {
    const glm::vec4* v = shader_.value<glm::vec4>(id);
    return v != nullptr ? *v : glm::vec4(0.0f);
}

glm::mat4 KernelBindings::getMatrix(int id) const {
    const glm::mat4* v = shader_.value<glm::mat4>(id);
    return v != nullptr ? *v : glm::mat4(0.0f);
}

// The span views the shader's own vector, so setting the id again invalidates it.
std::span<const int> KernelBindings::getInts(int id) const {
    return arrayOf(shader_.value<std::vector<int>>(id));
}

std::span<const float> KernelBindings::getFloats(int id) const {
    return arrayOf(shader_.value<std::vector<float>>(id));
}

std::span<const glm::vec4> KernelBindings::getVectorArray(int id) const {
    return arrayOf(shader_.value<std::vector<glm::vec4>>(id));
}

std::span<const glm::mat4> KernelBindings::getMatrixArray(int id) const {
    return arrayOf(shader_.value<std::vector<glm::mat4>>(id));
}

bool KernelBindings::isKeywordEnabled(std::string_view keyword) const {
    return shader_.isKeywordEnabled(keyword);
}

bool KernelBindings::hasBuffer(int id) const {
    const auto& buffers = shader_.slots_[static_cast<std::size_t>(kernel_)].buffers;
    auto it = buffers.find(id);
    return it != buffers.end() && it->second.isValid();
}

bool KernelBindings::hasTexture(int id) const {
    const auto& textures = shader_.slots_[static_cast<std::size_t>(kernel_)].textures;
    auto it = textures.find(id);
    return it != textures.end() && it->second != nullptr;
}

// The order of the checks decides the message: a handle with id 0 counts as never set, one with an
// id that is no longer valid as released, and only then are type and layout looked at. On failure
// the header's templates turn the default handle into an empty view.
ComputeBuffer KernelBindings::require(int id, std::size_t elementSize, std::size_t alignment, bool append) {
    const auto& buffers = shader_.slots_[static_cast<std::size_t>(kernel_)].buffers;
    auto it = buffers.find(id);
    std::string problem;
    if (it == buffers.end() || it->second.id() == 0) {
        problem = " is not set";
    } else if (!it->second.isValid()) {
        problem = " was released";
    } else if (append && !it->second.hasType(ComputeBufferType::Append)) {
        problem = " is not an append buffer";
    } else if (auto error = it->second.viewError(elementSize, alignment); !error.empty()) {
        problem = ": " + error;
    } else {
        return it->second;
    }
    fail(fmt::format("buffer \"{}\"{}", ShaderProperty::name(id), problem));
    return {};
}

const Texture2D* KernelBindings::texture(int id) {
    if (!hasTexture(id)) {
        fail(fmt::format("texture \"{}\" is not set", ShaderProperty::name(id)));
        return nullptr;
    }
    // `hasTexture` has just found the entry, so `at` cannot throw; the slot keeps its ownership.
    return shader_.slots_[static_cast<std::size_t>(kernel_)].textures.at(id).get();
}

// Joins reasons so that one dispatch can report several problems. `failed` tests this text, so a
// reason must not be empty.
void KernelBindings::fail(std::string_view reason) {
    if (!failures_.empty()) {
        failures_ += "; ";
    }
    failures_ += reason;
}

} // namespace engine
