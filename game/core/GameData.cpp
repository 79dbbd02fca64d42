#include "game/core/GameData.h"

#include <fmt/format.h>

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
        *field = found->get<float>();
    }
    return data;
}
