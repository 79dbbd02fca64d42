#pragma once

#include "engine/storage/Result.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

/// A self-describing binary file (CBOR): a type name, a format version and a body. Binary blobs inside
/// the body (packed GPU records) are `nlohmann::json::binary` values, stored as CBOR byte strings.
struct Document {
    std::string type;    ///< What the body holds, e.g. "GameData".
    int version = 1;     ///< Format version of the body.
    nlohmann::json body; ///< The content.
};

/// Writes `document` to `file` atomically.
Status saveDocument(const std::filesystem::path& file, const Document& document);

/// Reads the document in `file`. Fails with `StorageError::Missing` when there is no file,
/// `Unreadable` when it cannot be read or is not a document, `WrongType` when it holds another type than
/// `expectedType` and `UnsupportedVersion` when its version is not `supportedVersion`.
Result<Document> loadDocument(const std::filesystem::path& file, std::string_view expectedType,
                              int supportedVersion);

/// `loadDocument` with the policy for bad files: a file that exists but fails to load is reported with a
/// warning and set aside (`setAside`); both it and a missing file give no document.
std::optional<Document> loadDocumentOrSetAside(const std::filesystem::path& file,
                                               std::string_view expectedType, int supportedVersion);

} // namespace engine
