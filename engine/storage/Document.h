#pragma once

#include "engine/storage/AtomicFile.h"
#include "engine/storage/CborLimits.h"
#include "engine/storage/Result.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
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

/// What a kind of document may take: a file larger than `maxBytes` or shaped beyond `structure` is
/// refused before it is decoded.
struct DocumentLimits {
    std::size_t maxBytes = AtomicFile::kDefaultMaxBytes; ///< Largest file.
    CborLimits structure;                                ///< Nesting depth and item count.
};

/// The bytes of `document` as stored in a file.
Result<Bytes> encodeDocument(const Document& document);

/// Writes `document` to `file` atomically.
Status saveDocument(const std::filesystem::path& file, const Document& document);

/// The document held by `bytes`; `name` names the source in messages. Fails as `loadDocument` does.
Result<Document> decodeDocument(std::span<const std::uint8_t> bytes, const std::string& name,
                                std::string_view expectedType, int supportedVersion,
                                const DocumentLimits& limits = {});

/// Reads the document in `file`. Fails with `StorageError::Missing` when there is no file,
/// `Unreadable` when it cannot be read, exceeds `limits` or is not a document, `WrongType` when it holds
/// another type than `expectedType` and `UnsupportedVersion` when its version is not `supportedVersion`.
Result<Document> loadDocument(const std::filesystem::path& file, std::string_view expectedType,
                              int supportedVersion, const DocumentLimits& limits = {});

/// `loadDocument` with the policy for bad files: a file that exists but fails to load is reported with a
/// warning and set aside (`setAside`); both it and a missing file give no document.
std::optional<Document> loadDocumentOrSetAside(const std::filesystem::path& file,
                                               std::string_view expectedType, int supportedVersion,
                                               const DocumentLimits& limits = {});

} // namespace engine
