// The preference file.
#include "engine/storage/Preferences.h"

#include <cstddef>
#include <cstdint>

// Inputs above the size limit are skipped, so decode() runs only on sizes within it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size <= engine::Preferences::kMaxFileBytes) {
        (void)engine::Preferences::decode({data, size}, "preferences.json");
    }
    return 0;
}
