#include "engine/storage/Document.h"

#include "engine/storage/AtomicFile.h"
#include "engine/storage/SetAside.h"

#include <fmt/format.h>

namespace engine {

Status saveDocument(const std::filesystem::path& file, const Document& document) {
    Bytes bytes;
    try {
        nlohmann::json json = {
            {"type", document.type}, {"version", document.version}, {"body", document.body}};
        bytes = nlohmann::json::to_cbor(json);
    } catch (const std::exception& e) {
        return Status::failure(StorageError::WriteFailed,
                               fmt::format("Cannot encode {}: {}", file.string(), e.what()));
    }
    return AtomicFile::write(file, bytes);
}

Result<Document> loadDocument(const std::filesystem::path& file, std::string_view expectedType,
                              int supportedVersion) {
    using R = Result<Document>;
    auto bytes = AtomicFile::read(file);
    if (!bytes) {
        return R::failure(bytes.kind(), bytes.error());
    }
    nlohmann::json json;
    try {
        json = nlohmann::json::from_cbor(bytes.value());
    } catch (const std::exception& e) {
        return R::failure(StorageError::Unreadable,
                          fmt::format("{} is not a valid document ({})", file.string(), e.what()));
    }
    if (!json.is_object() || !json.contains("type") || !json["type"].is_string() ||
        !json.contains("version") || !json["version"].is_number_integer() || !json.contains("body")) {
        return R::failure(StorageError::Unreadable,
                          fmt::format("{} is not a document (no type, version and body)", file.string()));
    }
    Document document;
    document.type = json["type"].get<std::string>();
    if (document.type != expectedType) {
        return R::failure(StorageError::WrongType, fmt::format("{} holds a \"{}\" document, not \"{}\"",
                                                               file.string(), document.type, expectedType));
    }
    auto version = json["version"].get<std::int64_t>();
    if (version != supportedVersion) {
        return R::failure(StorageError::UnsupportedVersion,
                          fmt::format("{} holds version {} of \"{}\"; this build reads version {}",
                                      file.string(), version, document.type, supportedVersion));
    }
    document.version = supportedVersion;
    document.body = std::move(json["body"]);
    return document;
}

std::optional<Document> loadDocumentOrSetAside(const std::filesystem::path& file,
                                               std::string_view expectedType, int supportedVersion) {
    auto document = loadDocument(file, expectedType, supportedVersion);
    if (document) {
        return std::move(document.value());
    }
    if (document.kind() != StorageError::Missing) {
        reportAndSetAside(file, document.error());
    }
    return std::nullopt;
}

} // namespace engine
