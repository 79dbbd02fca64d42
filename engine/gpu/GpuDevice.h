#pragma once

#include <cstddef>
#include <glm/vec3.hpp>
#include <string_view>

namespace engine {

class ComputeBuffer;
class ComputeShader;

/// A device that runs kernels from their shader sources in its own memory, behind the same `ComputeShader`
/// and `ComputeBuffer` API as the CPU device (which runs every kernel's C++ class and is the reference).
///
/// `ComputeShader::dispatch` offers every dispatch to the active device first (`ComputeDevices::active`); a
/// kernel without a source for it runs on the CPU device. A device keeps its copy of each buffer it uses
/// (`DeviceBuffer`): it brings the copy up to date before a dispatch when host code wrote the buffer and
/// marks the buffers its dispatch writes, so host access reads them back. This is all a further device
/// implements: sources, `dispatch`, `dispatchIndirect` and the buffer copies.
class GpuDevice {
public:
    virtual ~GpuDevice() = default;
    /// The name the `--compute` option and the logs use ("gl").
    virtual std::string_view name() const = 0;
    /// Runs x·y·z groups (already checked) of kernel `kernel` of `shader` when the device has a source for
    /// it; false, running nothing, when it has none.
    virtual bool dispatch(ComputeShader& shader, int kernel, glm::uvec3 groups) = 0;
    /// `dispatch` with the group counts read on the device from three uint32 at byte `offset` of an
    /// indirect-argument buffer (checked); false, running nothing, when the kernel has no source.
    virtual bool dispatchIndirect(ComputeShader& shader, int kernel, const ComputeBuffer& arguments,
                                  std::size_t offset) = 0;
};

} // namespace engine
