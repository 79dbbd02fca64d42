#pragma once

/// The box that clamps the camera's follow goal.
struct WorldBoundaries {
    float xMin = 0.0f;
    float xMax = 0.0f;
    float yMin = 0.0f;
    float yMax = 0.0f;
    float zMin = 0.0f;
    float zMax = 0.0f;
};
