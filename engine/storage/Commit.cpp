/*
 * Lands new contents for several files of one folder by way of a journal. The contents gather in
 * memory until they are applied; they are then checked, saved together in the journal, and copied
 * from memory to their files, after which the journal is removed. Recovery takes the same last
 * steps with the journal as its source. Since each entry holds a file's whole contents, replacing
 * the files a second time gives the same result, so it does not matter how far an interrupted run
 * got.
 */
#include "engine/storage/Commit.h"

#include "engine/core/Log.h"
#include "engine/storage/DataFile.h"
#include "engine/storage/Document.h"
#include "engine/storage/SetAside.h"

#include <algorithm>
#include <fmt/format.h>
#include <system_error>

namespace engine {
namespace {

// Saving and loading must agree on the type and the version: a journal left behind under other
// values is set aside instead of completed.
constexpr const char* kJournalType = "Commit";
constexpr int kJournalVersion = 1;

/// Replaces each file and its backup in turn; the first failure ends it.
Status replaceFiles(const std::filesystem::path& folder,
                    const std::vector<std::pair<std::string, Bytes>>& files) {
    for (const auto& [name, bytes] : files) {
        if (auto written = DataFile::write(folder / name, bytes); !written) {
            return written;
        }
    }
    return {};
}

/// Fails with the first file whose new contents its reader would refuse.
Status checkFiles(const std::filesystem::path& folder,
                  const std::vector<std::pair<std::string, Bytes>>& files) {
    for (const auto& [name, bytes] : files) {
        if (auto checked = DataFile::check(folder / name, bytes); !checked) {
            return checked;
        }
    }
    return {};
}

// Names read from a journal are joined to the folder, so one such as "../x" or "/x" would lead out
// of it. The journal's own name is refused because recovery would overwrite the journal while
// carrying it out.
bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name != Commit::kJournalName;
}

} // namespace

Commit::Commit(std::filesystem::path folder) : folder_(std::move(folder)) {}

void Commit::replace(std::string_view name, Bytes bytes) {
    // Keeps one entry per name at its first position: replacing a, b and then a again leaves a, b
    // with the newer contents of a.
    const auto found =
        std::find_if(files_.begin(), files_.end(), [name](const auto& file) { return file.first == name; });
    if (found != files_.end()) {
        found->second = std::move(bytes);
    } else {
        files_.emplace_back(std::string(name), std::move(bytes));
    }
}

Status Commit::apply() const {
    // Runs before anything is written, because `recover` makes the same check and would set the
    // whole journal aside over one refused file.
    if (auto checked = checkFiles(folder_, files_); !checked) {
        return Status::failure(StorageError::WriteFailed,
                               fmt::format("Refused a commit that would not read back: {}", checked.error()));
    }
    auto entries = nlohmann::json::array();
    for (const auto& [name, bytes] : files_) {
        entries.push_back({{"file", name}, {"bytes", nlohmann::json::binary(bytes)}});
    }
    const auto journal = folder_ / kJournalName;
    // This is the turning point. Until the journal is in place no file has been touched; from then
    // on a crash leads `recover` to finish the replacement.
    if (auto written = saveDocument(journal, {kJournalType, kJournalVersion, std::move(entries)}); !written) {
        return written;
    }
    // The journal is kept on failure, since some files may already be new and only the journal can
    // bring the rest along.
    if (auto replaced = replaceFiles(folder_, files_); !replaced) {
        return replaced;
    }
    std::error_code error;
    // Comes last: without the journal, a half-finished replacement could not be completed.
    std::filesystem::remove(journal, error);
    return {};
}

void Commit::recover(const std::filesystem::path& folder) {
    const auto journal = folder / kJournalName;
    const auto document =
        loadDocumentOrSetAside(journal, kJournalType, kJournalVersion, {.maxBytes = kMaxJournalBytes});
    // Either there was nothing to recover or the bad journal has already been reported and set
    // aside.
    if (!document) {
        return;
    }
    std::vector<std::pair<std::string, Bytes>> files;
    const auto& entries = document->body;
    bool valid = entries.is_array();
    for (std::size_t i = 0; valid && i < entries.size(); ++i) {
        const auto& entry = entries[i];
        // The order of the tests matters: reading a missing key from a constant JSON object is
        // undefined, and converting a value of the wrong type throws. The first bad entry ends the
        // loop.
        valid = entry.is_object() && entry.contains("file") && entry["file"].is_string() &&
                isPlainName(entry["file"].get<std::string>()) && entry.contains("bytes") &&
                entry["bytes"].is_binary();
        if (valid) {
            files.emplace_back(entry["file"].get<std::string>(), entry["bytes"].get_binary());
        }
    }
    // One bad entry rejects the whole journal, as writing only the good ones would mix old and new
    // files. An empty list is valid and just leads to the journal's removal.
    if (!valid) {
        reportAndSetAside(journal, fmt::format("{} is not a list of files to write", journal.string()));
        return;
    }
    // A damaged payload must not replace a good file: the files stay as they are.
    if (auto checked = checkFiles(folder, files); !checked) {
        reportAndSetAside(journal,
                          fmt::format("{} holds contents its files' readers refuse ({}); the files are "
                                      "kept as they were",
                                      journal.string(), checked.error()));
        return;
    }
    if (auto replaced = replaceFiles(folder, files); !replaced) {
        Log::error(fmt::format("An interrupted save could not be completed: {}", replaced.error()));
        return;
    }
    std::error_code error;
    std::filesystem::remove(journal, error);
    Log::info(fmt::format("Completed the save that was interrupted in {}.", folder.string()));
}

} // namespace engine
