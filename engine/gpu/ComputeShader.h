#pragma once

#include "engine/gpu/ComputeBuffer.h"
#include "engine/gpu/ComputeProgram.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace engine {

class Texture2D;

/// A named compute resource holding kernels, addressed by index (`findKernel`). Values (ints, floats,
/// vectors, matrices) and keywords belong to the shader as a whole; buffers and textures are bound per
/// kernel. Property ids come from `ShaderProperty::id`. All members are for the main thread.
///
/// `dispatch` runs a kernel like a GPU with a validation layer: a bad kernel index, a required binding that
/// is missing or released, or a bad group count logs an error naming shader, kernel and property, and runs
/// nothing. A dispatch runs on the active device (`ComputeDevices`) when the kernel has a source for it,
/// else on the CPU device (the kernel's C++ class on the `ComputeDevice` threads). Either way later
/// dispatches and reads see its writes.
class ComputeShader {
public:
    /// A shader with the program's kernels and keywords and no values or bindings.
    static std::shared_ptr<ComputeShader> create(ComputeProgram program);
    /// A private copy with the same values, bindings and keywords and its own kernel objects; changing one
    /// never changes the other (bound buffers and textures are the same resources in both).
    std::shared_ptr<ComputeShader> instantiate() const;

    const std::string& name() const { return program_->name; }
    int kernelCount() const { return static_cast<int>(kernels_.size()); }
    /// The index of the kernel `name`; -1 with an error when there is none.
    int findKernel(std::string_view name) const;
    bool hasKernel(std::string_view name) const;
    /// Threads per group of a kernel; (0, 0, 0) with an error for a bad index.
    glm::uvec3 getKernelThreadGroupSizes(int kernel) const;

    void setInt(int id, int value) { values_[id] = static_cast<double>(value); }
    void setFloat(int id, float value) { values_[id] = static_cast<double>(value); }
    void setBool(int id, bool value) { values_[id] = value ? 1.0 : 0.0; }
    void setVector(int id, const glm::vec4& value) { values_[id] = value; }
    void setMatrix(int id, const glm::mat4& value) { values_[id] = value; }
    void setInts(int id, std::span<const int> values) {
        values_[id] = std::vector(values.begin(), values.end());
    }
    void setFloats(int id, std::span<const float> values) {
        values_[id] = std::vector(values.begin(), values.end());
    }
    void setVectorArray(int id, std::span<const glm::vec4> values) {
        values_[id] = std::vector(values.begin(), values.end());
    }
    void setMatrixArray(int id, std::span<const glm::mat4> values) {
        values_[id] = std::vector(values.begin(), values.end());
    }

    /// Binds a buffer (a handle to it) on one kernel; a bad kernel index logs an error.
    void setBuffer(int kernel, int id, const ComputeBuffer& buffer);
    /// Whether a buffer that is still valid is bound as `id` on `kernel`.
    bool hasBuffer(int kernel, int id) const;
    /// Binds a texture on one kernel for sampling; a bad kernel index logs an error.
    void setTexture(int kernel, int id, std::shared_ptr<const Texture2D> texture);

    void enableKeyword(std::string_view keyword) { keywords_.emplace(keyword); }
    void disableKeyword(std::string_view keyword);
    bool isKeywordEnabled(std::string_view keyword) const { return keywords_.contains(keyword); }
    void setKeyword(std::string_view keyword, bool enabled);

    /// Runs x·y·z groups of the kernel (each count at most 65535); a count of 0 runs nothing.
    void dispatch(int kernel, int x, int y, int z);
    /// Whether kernels that take ranges of invocations get them (the default). Off, every invocation runs by
    /// itself: the reference the range forms are checked against.
    void setRangeExecution(bool enabled) { rangeExecution_ = enabled; }
    bool rangeExecution() const { return rangeExecution_; }

    /// `dispatch` with the group counts read as three uint32 at byte `offset` of an indirect-argument buffer.
    void dispatchIndirect(int kernel, const ComputeBuffer& arguments, std::size_t offset = 0);

private:
    friend class KernelBindings;
    friend class GlComputeDevice;

    using Value = std::variant<double, glm::vec4, glm::mat4, std::vector<int>, std::vector<float>,
                               std::vector<glm::vec4>, std::vector<glm::mat4>>;
    struct Slots {
        std::unordered_map<int, ComputeBuffer> buffers;
        std::unordered_map<int, std::shared_ptr<const Texture2D>> textures;
        /// What a group of the kernel cost on the CPU device at its last dispatch (thread-seconds; 0 before
        /// the first): how finely the next dispatch is split over the threads.
        double secondsPerGroup = 0.0;
    };

    explicit ComputeShader(std::shared_ptr<const ComputeProgram> program);
    /// The index of the kernel `name`, or -1.
    int indexOf(std::string_view name) const;
    bool checkKernel(int kernel, std::string_view operation) const;
    /// `dispatch` with counts wide enough for any indirect argument.
    void dispatchGroups(int kernel, std::int64_t x, std::int64_t y, std::int64_t z);
    /// The value `id` when it holds a T, else null.
    template <class T>
    const T* value(int id) const {
        auto it = values_.find(id);
        return it != values_.end() ? std::get_if<T>(&it->second) : nullptr;
    }

    std::shared_ptr<const ComputeProgram> program_;
    std::vector<std::unique_ptr<ComputeKernel>> kernels_;
    std::vector<Slots> slots_; // one per kernel
    std::unordered_map<int, Value> values_;
    std::set<std::string, std::less<>> keywords_;
    bool rangeExecution_ = true;
};

} // namespace engine
