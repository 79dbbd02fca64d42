#pragma once

/// The mesh texture-painting canvas of a pet's painting model, as the pet uses it: a component among the
/// painting model's children whose paint can be cleared.
class PetPaintCanvas {
public:
    /// Removes every stroke painted on the canvas.
    virtual void ClearPaint() = 0;

protected:
    ~PetPaintCanvas() = default;
};
