// Fur asset files.
#include "PlumoGroomingTool/runtime/FurAssetFormat.h"
#include "PlumoGroomingTool/runtime/FurContainer.h"

#include <cstddef>
#include <cstdint>

// Feeds arbitrary bytes to the decoder with a fresh container per run; a decoding error is an
// acceptable result and is ignored.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PlumoGroomingTool::FurContainer container;
    (void)PlumoGroomingTool::FurAssetFormat::decode({data, size}, "fur asset", container);
    return 0;
}
