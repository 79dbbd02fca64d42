/*
 * Keeps one process-wide list of hooks, tagged by phase and id, and calls those of a phase in the
 * order they were added. Ids are not reused.
 */
#include "engine/core/FrameHooks.h"

#include <vector>

namespace engine {
namespace {

struct Entry {
    int id;
    FramePhase phase;
    FrameHooks::Hook hook;
};

std::vector<Entry>& hooks() {
    static std::vector<Entry> list;
    return list;
}

int nextId = 1;

} // namespace

int FrameHooks::add(FramePhase phase, Hook hook) {
    hooks().push_back({nextId, phase, std::move(hook)});
    return nextId++;
}

void FrameHooks::remove(int id) {
    std::erase_if(hooks(), [id](const Entry& e) { return e.id == id; });
}

void FrameHooks::run(FramePhase phase) {
    // Copy the ids first: a hook may add or remove hooks while it runs.
    std::vector<int> ids;
    for (const auto& e : hooks()) {
        if (e.phase == phase) {
            ids.push_back(e.id);
        }
    }
    // Each id is looked up again, so a hook removed by an earlier one is skipped, and one added
    // meanwhile waits for the next run.
    for (int id : ids) {
        for (auto& e : hooks()) {
            if (e.id == id) {
                // The copy keeps the function alive if it removes itself. The list may have
                // changed after the call, so the loop must break.
                auto hook = e.hook;
                hook();
                break;
            }
        }
    }
}

} // namespace engine
