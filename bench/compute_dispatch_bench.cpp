#include "engine/gpu/ComputeDevice.h"
#include "engine/gpu/ComputeShader.h"
#include "engine/gpu/KernelBindings.h"
#include "engine/gpu/ShaderProperty.h"

#include <benchmark/benchmark.h>
#include <tbb/global_control.h>

using namespace engine;

namespace {

const int COUNT = ShaderProperty::id("count");

/// Reads its thread count and does nothing else: what remains is the cost of dispatching.
class EmptyKernel : public ComputeKernel {
public:
    EmptyKernel() : ComputeKernel("Empty", {256, 1, 1}) {}
    void bind(KernelBindings& b) override { count_ = static_cast<unsigned>(b.getInt(COUNT)); }
    void execute(const KernelThread& t) const override {
        if (t.dispatchThreadId.x >= count_) {
            return;
        }
        benchmark::DoNotOptimize(t.dispatchThreadId.x);
    }

private:
    unsigned count_ = 0;
};

/// One dispatch of `invocations` empty invocations on a budget of `threads` threads: the fixed cost a
/// dispatch adds to a frame, and whether a second thread can pay for itself at that size.
void emptyDispatch(benchmark::State& state) {
    const auto invocations = static_cast<int>(state.range(0));
    const auto threads = static_cast<int>(state.range(1));
    const tbb::global_control limit(tbb::global_control::max_allowed_parallelism,
                                    static_cast<std::size_t>(threads));
    ComputeDevice::setThreadBudget(threads);
    auto shader = ComputeShader::create(ComputeProgram::of<EmptyKernel>("Empty"));
    shader->setInt(COUNT, invocations);
    const int groups = (invocations + 255) / 256;
    for (auto _ : state) {
        shader->dispatch(0, groups, 1, 1);
    }
    state.SetItemsProcessed(state.iterations() * invocations);
}

} // namespace

BENCHMARK(emptyDispatch)
    ->ArgNames({"invocations", "threads"})
    ->ArgsProduct({{1, 1'000, 10'000, 100'000, 1'000'000}, {1, 2, 15}})
    ->Unit(benchmark::kMicrosecond);
