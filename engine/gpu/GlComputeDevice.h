#pragma once

#include "engine/gpu/GpuDevice.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace engine {

class ComputeKernel;
class Texture2D;

/// The OpenGL 4.3 compute device: kernels run from their GLSL compute sources (`ComputeProgram::sources`),
/// buffers live in shader storage buffers, values are uniforms and keywords preprocessor defines.
///
/// A source is the body of a compute shader: the device puts the version, a `#define` per enabled keyword
/// and the kernel's group size first, and compiles each keyword variant once. It finds the bindings by
/// name: a storage block named after a buffer property gets that buffer, a block named `NAME_counter` the
/// counter of the append buffer `NAME`, a uniform named after a value property that value, and a
/// `sampler2D` named after a texture property a GL copy of that texture (uploaded when its contents change),
/// and an `int` or `bool` uniform `NAME_bound` whether texture `NAME` is bound. A block declared
/// `readonly` is not written; every other bound buffer counts as written by the dispatch. Main thread, with
/// the GL context the device was made for current; one device lives at a time.
class GlComputeDevice final : public GpuDevice {
public:
    /// A device for the current context; null when it has no OpenGL 4.3.
    static std::unique_ptr<GlComputeDevice> create();
    ~GlComputeDevice() override;
    GlComputeDevice(const GlComputeDevice&) = delete;
    GlComputeDevice& operator=(const GlComputeDevice&) = delete;

    std::string_view name() const override { return "gl"; }
    bool dispatch(ComputeShader& shader, int kernel, glm::uvec3 groups) override;
    bool dispatchIndirect(ComputeShader& shader, int kernel, const ComputeBuffer& arguments,
                          std::size_t offset) override;

    /// The GL program of a kernel source with the shader's keywords; 0 (with the compile log as an error,
    /// once) when it does not build. For tests of record layouts.
    unsigned program(const ComputeShader& shader, int kernel);
    /// Copies the contents of `buffer` into the GL buffer object `target` (of `targetSize` bytes, resized
    /// to fit) on the GPU when its newest contents are this device's copy, so a renderer draws what the
    /// kernels wrote without reading it back; false, copying nothing, otherwise.
    static bool copyToGlBuffer(const ComputeBuffer& buffer, unsigned target, std::size_t targetSize);
    /// The context current on this thread (EGL or SDL), null for none.
    static const void* currentContext();

private:
    struct Block {
        int property;
        unsigned index;
        bool counter;
        bool written;
    };
    struct Uniform {
        int property;
        int location;
        unsigned type;
        int arraySize;
        bool textureBound; // `NAME_bound`: whether texture `property` is bound
    };
    struct Program {
        unsigned id = 0;
        std::vector<Block> blocks;
        std::vector<Uniform> uniforms;
    };
    using ProgramKey = std::tuple<const void*, std::string, std::string>;
    /// The GL copy of a texture, with the contents version it holds.
    struct TextureCopy {
        std::weak_ptr<const Texture2D> source;
        unsigned id = 0;
        std::uint64_t version = 0;
    };

    explicit GlComputeDevice(std::uint64_t serial) : serial_(serial) {}
    /// The program of `kernel` of `shader`, built on first use; null when it has no source or does not build.
    const Program* find(const ComputeShader& shader, int kernel);
    /// Binds the program's buffers and values; false, with the failures in `failures`, when a buffer is
    /// missing.
    bool bind(ComputeShader& shader, int kernel, const Program& program, std::string& failures);
    /// The GL texture holding `texture`'s current pixels (0 for none).
    unsigned textureOf(const std::shared_ptr<const Texture2D>& texture);
    /// Runs the dispatch set up by `bind`: `run` issues the dispatch call.
    template <class Run>
    bool run(ComputeShader& shader, int kernel, Run&& issue);

    std::uint64_t serial_; // buffer copies name the device they belong to
    std::map<ProgramKey, Program> programs_;
    std::map<const Texture2D*, TextureCopy> textures_;
};

} // namespace engine
