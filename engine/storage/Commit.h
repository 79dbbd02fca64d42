#pragma once

#include "engine/storage/AtomicFile.h"
#include "engine/storage/Result.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

/// New contents for several files of one folder that land together: after a crash at any moment, once
/// `recover` has run, either every file holds its new contents or every file its old ones.
///
/// `apply` checks every new content with its file's reader (`DataFile::check`), writes them all into one
/// journal file (atomically, so it is whole or absent), then replaces each file and its backup
/// (`DataFile::write`) and last removes the journal. `recover` finishes a commit whose journal is still
/// there by replacing the files again, once every content in it has passed its reader's check; it runs on
/// the first use of a data folder (`DataFolder::prepare`).
class Commit {
public:
    /// The journal's file name inside the folder.
    static constexpr std::string_view kJournalName = "commit.journal";
    /// Largest journal `recover` reads.
    static constexpr std::size_t kMaxJournalBytes = std::size_t{16} << 20;

    /// A commit of files in `folder`.
    explicit Commit(std::filesystem::path folder);

    /// Sets the new contents of the file `name` (a plain file name inside the folder); a later call for
    /// the same name replaces the earlier one.
    void replace(std::string_view name, Bytes bytes);
    /// True when no file was given.
    bool empty() const { return files_.empty(); }
    /// Writes the files as one commit; refuses, writing nothing, when a content fails its file's check. On a
    /// later failure the journal may stay behind; `recover` completes it.
    Status apply() const;

    /// Completes the commit left by an interrupted `apply` in `folder`, if any. A journal that cannot be
    /// read, or holds a content its file's reader refuses, is set aside and the files are left as they are;
    /// a failure to write is logged and the journal kept for the next start.
    static void recover(const std::filesystem::path& folder);

private:
    std::filesystem::path folder_;
    std::vector<std::pair<std::string, Bytes>> files_;
};

} // namespace engine
