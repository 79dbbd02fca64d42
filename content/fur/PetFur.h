#pragma once

// The fur assets of the pets, placed by a generator until they are authored: strands rooted on the pet's
// body mesh, in layers that depend on what each body piece is (long coat, short face fur, bare eyes and
// nose), combed toward the tail, and clumped around guide strands.

#include "PlumoGroomingTool/runtime/FurContainer.h"
#include "content/pets/PetBlueprint.h"

#include <memory>

namespace engine {
class GameObject;
class Mesh;
class Texture2D;
} // namespace engine

namespace PlumoGroomingTool {
class FurRenderer;
}

namespace content {

/// How one fur layer of a pet looks.
struct PetFurLayer {
    const char* name;
    /// Strands of the layer over all the pieces it covers.
    int strands;
    /// Clump guides; 0 for no clumping.
    int clumps;
    float clumpMask;
    /// Strand length and width, as scales of the default card (0.12 long, 0.19 wide).
    float minLength, maxLength, width;
    /// Angle between the strands and the surface normal (radians), and how much it varies.
    float tilt, tiltJitter;
    /// How far (radians) strands turn away from the comb direction.
    float headingJitter;
    /// Curl of the strands (radians from root to tip), least and most.
    float minBend, maxBend;
    /// Rows of quads along each strand's card.
    int rows;
};

/// The fur assets of the furry pets.
class PetFur {
public:
    /// The layers of a coat: the long coat first, then the short fur of the face, ears and paws.
    static std::vector<PetFurLayer> layersOf(PetCoat coat);
    /// The layer (index into `layersOf`) that covers `surface`, -1 for a bare surface.
    static int layerOf(PetSurface surface);
    /// A fur asset for `blueprint` rooted on `mesh`, the pet's body as the engine loaded it (its texture
    /// coordinates tell which body piece a triangle belongs to). The same mesh gives the same asset.
    static std::shared_ptr<PlumoGroomingTool::FurContainer> generate(const PetBlueprint& blueprint,
                                                                     const engine::Mesh& mesh);
    /// A fur renderer on `body` (the object of the pet's skinned body) drawing `fur` in a fur material that
    /// takes the strands' colour from `colour` at their roots (without one, from the material's other colour
    /// textures), with the motion of a dry coat.
    static PlumoGroomingTool::FurRenderer& addRenderer(engine::GameObject& body,
                                                       std::shared_ptr<PlumoGroomingTool::FurContainer> fur,
                                                       const std::shared_ptr<engine::Texture2D>& colour);
};

} // namespace content
