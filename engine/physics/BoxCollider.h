#pragma once

#include "engine/physics/Collider.h"

namespace engine {

/// A box of `size` around `center`, both in object space (scaled by the lossy scale).
class BoxCollider final : public Collider {
public:
    const glm::vec3& center() const { return center_; }
    void setCenter(const glm::vec3& center) { center_ = center; }
    const glm::vec3& size() const { return size_; }
    /// Negative sizes are reported and ignored.
    void setSize(const glm::vec3& size);

    ColliderShape worldShape() const override;

private:
    glm::vec3 center_{0.0f};
    glm::vec3 size_{1.0f};
};

} // namespace engine
