#pragma once

#include <glm/vec4.hpp>

namespace engine {
class GameObject;
}

class NPCController;

namespace content {

/// What a customer wears on the head.
enum class Headwear {
    ShortHair, ///< a cap of short hair
    Bun,       ///< hair gathered in a bun on top
    Cap,       ///< a peaked cap over short hair, in the accent colour
    SunHat,    ///< a wide-brimmed hat with a band in the accent colour
};

/// The look of one customer.
struct CustomerLook {
    glm::vec4 shirt;
    glm::vec4 trousers;
    glm::vec4 skin;
    glm::vec4 hair;
    Headwear headwear = Headwear::ShortHair;
    /// Colour of the cap or the hat's band, and of the apron-like patch on the shirt.
    glm::vec4 accent{1.0f};
    /// Width of the body, 1 for the usual build.
    float build = 1.0f;
};

/// Builds a customer under `root`: a humanoid figure whose legs and arms swing as it walks and whose arms
/// hold the pet, with a face (eyes, and a mouth and brows whose blend shapes 0 and 1 smile and frown);
/// wires the customer's animator, face and pet pivot into `npc`.
void buildCustomerFigure(engine::GameObject& root, NPCController& npc, const CustomerLook& look);

} // namespace content
