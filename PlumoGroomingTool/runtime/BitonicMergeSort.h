#pragma once

#include "engine/gpu/ComputeBuffer.h"
#include "engine/gpu/ShaderProperty.h"

#include <memory>
#include <string_view>

namespace engine {
class ComputeShader;
}

namespace PlumoGroomingTool {

/// Sorts a power-of-two buffer of 32-bit keys with compute kernels: a bitonic sorting network. The keys index
/// the triangle records of the culling kernels and end up ordered for alpha blending: visible triangles far
/// to near, then culled triangles, then the filler keys beyond the real triangle count.
class BitonicMergeSort {
public:
    ///@{
    /// Kernel names.
    static constexpr std::string_view KERNEL_SORT = "BitonicSort";
    static constexpr std::string_view KERNEL_INIT = "InitKeys";
    ///@}
    ///@{
    /// Value ids: the half size of the compared pairs, the size of the sorted runs, the key count.
    static inline const int PROP_BLOCK = engine::ShaderProperty::id("block");
    static inline const int PROP_DIM = engine::ShaderProperty::id("dim");
    static inline const int PROP_COUNT = engine::ShaderProperty::id("count");
    ///@}
    ///@{
    /// Buffer ids: the keys and the records they index.
    static inline const int BUF_KEYS = engine::ShaderProperty::id("Keys");
    static inline const int BUF_VALUES = engine::ShaderProperty::id("Values");
    ///@}

    /// A sort on `compute` (a "BitonicSort" compute shader).
    explicit BitonicMergeSort(std::shared_ptr<engine::ComputeShader> compute);

    /// The sort's compute shader.
    std::shared_ptr<engine::ComputeShader> compute;
    ///@{
    /// Kernel indices of "BitonicSort" and "InitKeys".
    int kernelSort = -1;
    int kernelInit = -1;
    ///@}

    /// Fills `keys` with 0, 1, 2, … (key i indexes record i).
    void inizialize(const engine::ComputeBuffer& keys);
    /// Sorts `keys` (a power-of-two count) by the records of `values` they index; keys from the record count
    /// on are filler and go last. The sort starts from the keys' current order.
    void sort(const engine::ComputeBuffer& keys, const engine::ComputeBuffer& values);
};

} // namespace PlumoGroomingTool
