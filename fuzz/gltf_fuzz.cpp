// glTF files (.gltf and .glb); references to other files resolve in an empty folder.
#include "engine/assets/GltfLoader.h"
#include "engine/core/Log.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        engine::Log::setStderrLevel(engine::LogLevel::Error);
        return true;
    }();
    (void)quiet;
    (void)engine::GltfLoader::decode({data, size}, "model", "/nonexistent");
    return 0;
}
