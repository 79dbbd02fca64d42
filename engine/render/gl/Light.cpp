/*
 * Sets the starting ambient light, a dim grey slightly stronger in blue.
 */
#include "engine/render/gl/Light.h"

namespace engine {

glm::vec3 Light::ambient{0.35f, 0.35f, 0.38f};

} // namespace engine
