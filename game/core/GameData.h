#pragma once

#include "engine/storage/Document.h"
#include "engine/storage/Result.h"

#include <cstdint>
#include <span>
#include <string>

/// The save record: the money balance, its multiplier and an experience value the game carries along.
struct GameData {
    /// Type name of the save document.
    static constexpr const char* kDocumentType = "GameData";
    /// Format version of the save document's body.
    static constexpr int kDocumentVersion = 1;
    /// What a save file may take: a few numbers need neither nesting nor size.
    static constexpr engine::DocumentLimits kLimits{64 * 1024, {8, 256}};

    float money = 0.0f;
    float moneyMultiplier = 0.0f;
    float currentGameExperience = 0.0f;

    /// The record's text form, "[GameData]".
    std::string ToString() const { return "[GameData]"; }

    /// True when every field is a finite number of at least 0 (and within the 32-bit float range): the
    /// only records that are read or written.
    bool IsValid() const;

    /// The record as a save document.
    engine::Document ToDocument() const;
    /// The record held by `document`; fails as unreadable when a field is missing, not a number, not
    /// finite, negative or beyond the 32-bit float range.
    static engine::Result<GameData> FromDocument(const engine::Document& document);
    /// The record held by the bytes of a save file (`name` names it in messages); fails as a document
    /// read (`engine::decodeDocument`) or `FromDocument` does.
    static engine::Result<GameData> FromBytes(std::span<const std::uint8_t> bytes, const std::string& name);
};
