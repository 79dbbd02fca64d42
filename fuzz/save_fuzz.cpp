// The save file: document limits, the CBOR decoder and the save record's checks.
#include "engine/storage/Document.h"
#include "game/core/GameData.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto document = engine::decodeDocument({data, size}, "save", GameData::kDocumentType,
                                                 GameData::kDocumentVersion, GameData::kLimits);
    if (document) {
        const auto record = GameData::FromDocument(document.value());
        if (record && !record.value().IsValid()) {
            __builtin_trap(); // a record that is read must be one that may be written
        }
    }
    return 0;
}
