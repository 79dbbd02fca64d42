// Stroke scripts (applying one needs an authoring scene and frames, so only the reading is fuzzed).
#include "PlumoGroomingTool/authoring/GroomScript.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)PlumoGroomingTool::GroomScript::parse({reinterpret_cast<const char*>(data), size});
    return 0;
}
