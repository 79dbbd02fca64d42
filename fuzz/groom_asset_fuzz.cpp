// Groom asset files, read against a fur asset without layers.
#include "PlumoGroomingTool/authoring/GroomAssetFormat.h"
#include "PlumoGroomingTool/authoring/GroomContainer.h"
#include "PlumoGroomingTool/runtime/FurContainer.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const PlumoGroomingTool::FurContainer fur;
    PlumoGroomingTool::GroomContainer groom;
    (void)PlumoGroomingTool::GroomAssetFormat::decode({data, size}, "groom asset", fur, groom);
    return 0;
}
