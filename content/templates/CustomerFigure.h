#pragma once

#include <glm/vec4.hpp>

namespace engine {
class GameObject;
}

class NPCController;

namespace content {

/// The look of one customer.
struct CustomerLook {
    glm::vec4 shirt;
    glm::vec4 trousers;
    glm::vec4 skin;
    glm::vec4 hair;
};

/// Builds a customer under `root`: a humanoid figure whose legs and arms swing as it walks and whose arms
/// hold the pet, with a face (eyes, and a mouth and brows whose blend shapes 0 and 1 smile and frown);
/// wires the customer's animator, face and pet pivot into `npc`.
void buildCustomerFigure(engine::GameObject& root, NPCController& npc, const CustomerLook& look);

} // namespace content
