#pragma once

#include "game/tools/GroomingElementType.h"

/// What the grooming step sequence and the day flow ask of the grooming tools. The tool controller of the
/// grooming area implements it; `find` looks it up among the active components of the loaded scenes.
class GroomingTools {
public:
    /// Makes the tool of `nextType` current and starts its step.
    virtual void ToggleGroomingElement(GroomingElementType nextType) = 0;
    /// Closes the current pet's grooming.
    virtual void FinishGrooming() = 0;
    /// The current tool's progress.
    virtual float GetLastElementGroomingProgress() = 0;
    /// Resets and hides every tool.
    virtual void ResetGroomingElements() = 0;

    /// The tools of the loaded scenes, or null when the scene has none.
    static GroomingTools* find();

protected:
    ~GroomingTools() = default;
};
