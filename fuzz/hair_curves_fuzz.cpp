// Curve files: the .hair binary format and our own curve documents.
#include "PlumoGroomingTool/hair/HairCurveFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)PlumoGroomingTool::HairCurveFile::decode({data, size}, "curves");
    return 0;
}
