/*
 * Keeps the run counter that manager types compare with their own to notice a reset, and makes
 * type names readable.
 */
#include "game/core/MonoSingletonRegistry.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace {
int currentGeneration = 0;
}

void MonoSingletonRegistry::resetAll() {
    ++currentGeneration;
}

int MonoSingletonRegistry::generation() {
    return currentGeneration;
}

std::string MonoSingletonRegistry::typeName(const std::type_info& type) {
    int status = 0;
    // `__cxa_demangle` allocates its result with malloc, hence the `free` deleter.
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}
