#pragma once

// What a generated pet is made of: a skeleton and a body of capsules and ellipsoids blended into one
// implicit surface, each piece painted in one colour of the pet's texture and bound to one bone.

#include <glm/glm.hpp>
#include <string>
#include <vector>

namespace content {

/// One bone of a pet's skeleton, at rest (no rotation): where it starts, in the pet's space.
struct PetBone {
    std::string name;
    int parent = -1;
    glm::vec3 head{0.0f};
};

/// How a body piece is coloured and furred.
enum class PetSurface {
    Coat,    ///< the animal's coat colour and pattern, long fur
    Face,    ///< coat colour, short dense fur
    Belly,   ///< a lighter coat, long fur
    Marking, ///< the second coat colour (ears, paws), short fur
    Eye,     ///< dark and glossy, no fur
    Nose,    ///< dark, no fur
    Mouth,   ///< dark pink, no fur
    Skin,    ///< bare skin in the coat colour (a pet without fur)
    Tusk,    ///< ivory, no fur
};

/// One body piece: a capsule from `a` to `b` of `radius`, or an ellipsoid at `a` with `radii`.
struct PetPart {
    enum class Kind { Capsule, Ellipsoid };
    Kind kind = Kind::Capsule;
    glm::vec3 a{0.0f};
    glm::vec3 b{0.0f};
    float radius = 0.1f;
    glm::vec3 radii{0.1f};
    /// Bone that moves the piece.
    int bone = 0;
    PetSurface surface = PetSurface::Coat;
    /// Width of the smooth blend with the pieces before it (0: a hard union).
    float blend = 0.05f;
};

/// The coat pattern painted over the coat pieces.
enum class PetPattern { Patches, Stripes, Plain };

/// The kind of coat the pet's fur asset is generated with.
enum class PetCoat {
    Woolly, ///< long curly wool on the body, short dense fur on the face
    Sleek,  ///< a short coat lying along the body, shorter still on the face
};

/// A whole pet: skeleton, body pieces and colours. The pet stands on y = 0 and looks along +z.
struct PetBlueprint {
    std::string name;
    std::vector<PetBone> bones;
    std::vector<PetPart> parts;
    glm::vec3 coatColor{0.8f};
    glm::vec3 markingColor{0.4f};
    glm::vec3 bellyColor{0.9f};
    PetPattern pattern = PetPattern::Plain;
    /// Whether the pet is furred (its fur asset is generated with it), and how.
    bool furry = true;
    PetCoat coat = PetCoat::Sleek;
    /// Seed of the texture noise.
    unsigned seed = 1;

    /// Index of the bone named `name`, -1 when there is none.
    int boneIndex(const std::string& name) const;

    /// The furry dog: a woolly coat with a short, dense face.
    static PetBlueprint dog();
    /// The elephant, without fur.
    static PetBlueprint elephant();
    /// The big cat: a short, sleek striped coat.
    static PetBlueprint cat();
};

} // namespace content
