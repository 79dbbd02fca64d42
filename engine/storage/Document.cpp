/*
 * Wraps a body in an envelope of type, version and body, stores it as CBOR and unwraps it again
 * with checks. Saving encodes in memory first and then hands the bytes to an atomic write. Loading
 * reads with a size limit and passes the bytes through `decodeDocument`, whose checks run from the
 * cheapest to the most specific. Failures travel as results with their kind intact, which is how
 * the last function tells a missing file from a bad one.
 */
#include "engine/storage/Document.h"

#include "engine/storage/SetAside.h"

#include <fmt/format.h>

namespace engine {

Result<Bytes> encodeDocument(const Document& document) {
    try {
        nlohmann::json json = {
            {"type", document.type}, {"version", document.version}, {"body", document.body}};
        // Exceptions from the library end here as a failed result, so `saveDocument` returns
        // before it touches the file.
        return nlohmann::json::to_cbor(json);
    } catch (const std::exception& e) {
        return Result<Bytes>::failure(
            StorageError::WriteFailed,
            fmt::format("Cannot encode a \"{}\" document: {}", document.type, e.what()));
    }
}

Status saveDocument(const std::filesystem::path& file, const Document& document) {
    auto bytes = encodeDocument(document);
    if (!bytes) {
        return Status::failure(bytes.kind(),
                               fmt::format("Cannot write {}: {}", file.string(), bytes.error()));
    }
    return AtomicFile::write(file, bytes.value());
}

Result<Document> decodeDocument(std::span<const std::uint8_t> bytes, const std::string& name,
                                std::string_view expectedType, int supportedVersion,
                                const DocumentLimits& limits) {
    using R = Result<Document>;
    // `loadDocument` already limits its read, but bytes can also be passed in directly.
    if (bytes.size() > limits.maxBytes) {
        return R::failure(
            StorageError::Unreadable,
            fmt::format("{} is larger than the {} bytes allowed for it", name, limits.maxBytes));
    }
    // Must run before `from_cbor`, which recurses into nested values.
    if (auto shape = limits.structure.check(bytes); !shape) {
        return R::failure(StorageError::Unreadable,
                          fmt::format("{} is not a valid document ({})", name, shape.error()));
    }
    nlohmann::json json;
    try {
        // The parser is strict by default, so bytes left over after the first item are an error
        // here, although the shape check ignores them.
        json = nlohmann::json::from_cbor(bytes.begin(), bytes.end());
    } catch (const std::exception& e) {
        return R::failure(StorageError::Unreadable,
                          fmt::format("{} is not a valid document ({})", name, e.what()));
    }
    // The order matters: indexing a missing key of a non-const JSON object would insert a null, so
    // each lookup follows its `contains`.
    if (!json.is_object() || !json.contains("type") || !json["type"].is_string() ||
        !json.contains("version") || !json["version"].is_number_integer() || !json.contains("body")) {
        return R::failure(StorageError::Unreadable,
                          fmt::format("{} is not a document (no type, version and body)", name));
    }
    Document document;
    document.type = json["type"].get<std::string>();
    if (document.type != expectedType) {
        return R::failure(StorageError::WrongType, fmt::format("{} holds a \"{}\" document, not \"{}\"", name,
                                                               document.type, expectedType));
    }
    // Read as 64 bits so that a large number is not cut to a matching one: 4294967297 would become
    // 1 as a 32-bit int.
    auto version = json["version"].get<std::int64_t>();
    if (version != supportedVersion) {
        return R::failure(StorageError::UnsupportedVersion,
                          fmt::format("{} holds version {} of \"{}\"; this build reads version {}", name,
                                      version, document.type, supportedVersion));
    }
    document.version = supportedVersion;
    document.body = std::move(json["body"]);
    return document;
}

Result<Document> loadDocument(const std::filesystem::path& file, std::string_view expectedType,
                              int supportedVersion, const DocumentLimits& limits) {
    auto bytes = AtomicFile::read(file, limits.maxBytes);
    if (!bytes) {
        return Result<Document>::failure(bytes.kind(), bytes.error());
    }
    return decodeDocument(bytes.value(), file.string(), expectedType, supportedVersion, limits);
}

std::optional<Document> loadDocumentOrSetAside(const std::filesystem::path& file,
                                               std::string_view expectedType, int supportedVersion,
                                               const DocumentLimits& limits) {
    auto document = loadDocument(file, expectedType, supportedVersion, limits);
    if (document) {
        // `value()` returns a reference, so without the move the whole body would be copied.
        return std::move(document.value());
    }
    // A missing file is normal and stays silent. Every other kind moves the file away, including a
    // document of another type or version.
    if (document.kind() != StorageError::Missing) {
        reportAndSetAside(file, document.error());
    }
    return std::nullopt;
}

} // namespace engine
