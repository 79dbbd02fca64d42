#pragma once

namespace PlumoGroomingTool {

/// Editor hook that removes duplicated curve-hair resources; it has nothing to do at run time.
class DuplicateCleaner {
public:
    /// Does nothing at run time (curve hair calls it when it becomes active).
    static void checkDuplicates() {}
    /// The number of duplicates removed: always 0 at run time.
    static int doDuplicateCheck() { return 0; }
};

} // namespace PlumoGroomingTool
