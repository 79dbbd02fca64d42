#pragma once

#include "engine/gpu/ComputeKernel.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

/// The definition compute shaders are made from: a name, the kernels in index order and the keywords a new
/// shader starts with. Each shader makes its own kernel objects through the factories.
struct ComputeProgram {
    using KernelFactory = std::function<std::unique_ptr<ComputeKernel>()>;

    std::string name;
    std::vector<KernelFactory> kernels;
    std::vector<std::string> keywords;

    /// A program of the default-constructible kernel classes `Kernels`, in that order.
    template <class... Kernels>
    static ComputeProgram of(std::string name) {
        return {std::move(name),
                {[]() -> std::unique_ptr<ComputeKernel> { return std::make_unique<Kernels>(); }...},
                {}};
    }
};

} // namespace engine
