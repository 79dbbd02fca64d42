// Image files.
#include "engine/assets/ImageLoader.h"

#include <cstddef>
#include <cstdint>

// A rejected image is a normal outcome, so the result is ignored.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)engine::ImageLoader::decode({data, size}, "image");
    return 0;
}
