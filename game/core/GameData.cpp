#include "game/core/GameData.h"

#include <cmath>
#include <fmt/format.h>
#include <limits>

namespace {

// Takes a double so that a value such as 1e39, finite as a double but above the float maximum of
// about 3.4e38, is refused before it is narrowed.
bool isAmount(double value) {
    return std::isfinite(value) && value >= 0.0 && value <= std::numeric_limits<float>::max();
}

} // namespace

bool GameData::IsValid() const {
    return isAmount(money) && isAmount(moneyMultiplier) && isAmount(currentGameExperience);
}

engine::Document GameData::ToDocument() const {
    return {kDocumentType,
            kDocumentVersion,
            {{"money", money},
             {"moneyMultiplier", moneyMultiplier},
             {"currentGameExperience", currentGameExperience}}};
}

engine::Result<GameData> GameData::FromDocument(const engine::Document& document) {
    GameData data;
    for (auto [key, field] :
         {std::pair{"money", &data.money}, std::pair{"moneyMultiplier", &data.moneyMultiplier},
          std::pair{"currentGameExperience", &data.currentGameExperience}}) {
        const auto found = document.body.find(key);
        if (!document.body.is_object() || found == document.body.end() || !found->is_number()) {
            return engine::Result<GameData>::failure(
                engine::StorageError::Unreadable, fmt::format("the save record has no number \"{}\"", key));
        }
        const double value = found->get<double>();
        if (!isAmount(value)) {
            return engine::Result<GameData>::failure(
                engine::StorageError::Unreadable,
                fmt::format("the save record's \"{}\" is {}, not an amount of 0 or more", key, value));
        }
        *field = static_cast<float>(value);
    }
    return data;
}

engine::Result<GameData> GameData::FromBytes(std::span<const std::uint8_t> bytes, const std::string& name) {
    const auto document = engine::decodeDocument(bytes, name, kDocumentType, kDocumentVersion, kLimits);
    if (!document) {
        return engine::Result<GameData>::failure(document.kind(), document.error());
    }
    auto data = FromDocument(document.value());
    if (!data) {
        // `FromDocument` does not know the file, so its name is added to the message here.
        return engine::Result<GameData>::failure(data.kind(), fmt::format("{}: {}", name, data.error()));
    }
    return data;
}
