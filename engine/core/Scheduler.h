#pragma once

#include "engine/core/Object.h"
#include "engine/core/Sequence.h"
#include "engine/core/SequenceRunner.h"

namespace engine {

/// The game-wide runner of timed sequences. Every sequence runs for an owner and stops when the owner
/// is destroyed (also by a scene load); handles stop it earlier. A stopped handle never resumes.
class Scheduler {
public:
    /// Runs the first segment at once; an empty handle means the sequence already finished.
    static SequenceHandle run(const Object& owner, Sequence sequence);
    static void stop(SequenceHandle& handle);
    static bool isRunning(SequenceHandle handle);
    static void stopOwnedBy(const Object& owner);
};

} // namespace engine
