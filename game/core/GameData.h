#pragma once

#include "engine/storage/Document.h"
#include "engine/storage/Result.h"

#include <string>

/// The save record: the money balance, its multiplier and an experience value the game carries along.
struct GameData {
    /// Type name of the save document.
    static constexpr const char* kDocumentType = "GameData";
    /// Format version of the save document's body.
    static constexpr int kDocumentVersion = 1;

    float money = 0.0f;
    float moneyMultiplier = 0.0f;
    float currentGameExperience = 0.0f;

    /// The record's text form, "[GameData]".
    std::string ToString() const { return "[GameData]"; }

    /// The record as a save document.
    engine::Document ToDocument() const;
    /// The record held by `document`; fails as unreadable when a field is missing or not a number.
    static engine::Result<GameData> FromDocument(const engine::Document& document);
};
