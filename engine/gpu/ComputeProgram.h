#pragma once

#include "engine/gpu/ComputeKernel.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

/// The definition compute shaders are made from: a name, the kernels in index order, the keywords a new
/// shader starts with and the GLSL compute sources of the kernels that have one (by kernel name; see
/// `GlComputeDevice`). Each shader makes its own kernel objects through the factories.
struct ComputeProgram {
    using KernelFactory = std::function<std::unique_ptr<ComputeKernel>()>;

    std::string name;
    std::vector<KernelFactory> kernels;
    std::vector<std::string> keywords;
    std::map<std::string, std::string, std::less<>> sources;

    /// A program of the default-constructible kernel classes `Kernels`, in that order.
    template <class... Kernels>
    static ComputeProgram of(std::string name) {
        return {std::move(name),
                {[]() -> std::unique_ptr<ComputeKernel> { return std::make_unique<Kernels>(); }...},
                {},
                {}};
    }
};

} // namespace engine
