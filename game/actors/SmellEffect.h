#pragma once

/// A smell effect that thins as its pet is washed. The pet finds it on the behaviour of its smell effect.
class SmellEffect {
public:
    /// Washing progress t: 0 at the start of the step, about 1 when it is complete.
    virtual void UpdateFX(float t) = 0;

protected:
    ~SmellEffect() = default;
};
