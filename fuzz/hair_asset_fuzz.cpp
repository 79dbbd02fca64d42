// Curve-hair asset files.
#include "PlumoGroomingTool/hair/HairAssetFormat.h"
#include "PlumoGroomingTool/hair/HairContainer.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built anew for each input, so nothing decoded into it carries over; the decode result itself
    // is discarded.
    PlumoGroomingTool::HairContainer container;
    (void)PlumoGroomingTool::HairAssetFormat::decode({data, size}, "hair asset", container);
    return 0;
}
