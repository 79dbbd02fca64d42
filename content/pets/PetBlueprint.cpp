/*
 * Describes three pets as plain data for the mesh, texture and fur steps. Each factory sets the
 * colours, derives the bones from a handful of joint positions, assigns the main body pieces and
 * then appends ears, face, legs and tail. The order of the pieces matters: each is blended into
 * the ones before it, and its index picks its texture tile and noise seed. Bones are referred to
 * by number, so the bone list and the enum must stay in step.
 */
#include "content/pets/PetBlueprint.h"

namespace content {
namespace {

using Kind = PetPart::Kind;
using S = PetSurface;

PetPart capsule(glm::vec3 a, glm::vec3 b, float radius, int bone, S surface, float blend = 0.05f) {
    return {Kind::Capsule, a, b, radius, glm::vec3(radius), bone, surface, blend};
}

// The second end repeats the centre so that code taking the bounds of a and b works for both
// kinds. The radii must not be zero, since the distance divides by them.
PetPart ellipsoid(glm::vec3 centre, glm::vec3 radii, int bone, S surface, float blend = 0.05f) {
    return {Kind::Ellipsoid, centre, centre, 0.0f, radii, bone, surface, blend};
}

/// `part` mirrored to the other side (x negated) and moved to bone `bone`.
PetPart mirrored(PetPart part, int bone) {
    part.a.x = -part.a.x;
    part.b.x = -part.b.x;
    part.bone = bone;
    return part;
}

/// The skeleton every pet shares: a root on the ground, the spine from the hips to the chest, the neck and
/// head, two ears, four legs and a tail of two bones. `chest`, `neck`, ... are the bones' heads.
struct Skeleton {
    glm::vec3 hips, chest, neck, head, ear, frontLeg, backLeg, tail, tailTip;
};

// These values are indices into the list made by bonesOf, in the same order. Each left bone comes
// directly before its right one, which addLegs relies on. Trunk (13) is valid just for a pet that
// appends that bone.
enum Bone { Root, Spine, Chest, Neck, Head, EarL, EarR, LegFL, LegFR, LegBL, LegBR, Tail, TailTip, Trunk };

std::vector<PetBone> bonesOf(const Skeleton& s) {
    const auto flip = [](glm::vec3 p) { return glm::vec3(-p.x, p.y, p.z); };
    return {{"Root", -1, {0.0f, 0.0f, 0.0f}}, {"Spine", Root, s.hips},
            {"Chest", Spine, s.chest},        {"Neck", Chest, s.neck},
            {"Head", Neck, s.head},           {"Ear.L", Head, flip(s.ear)},
            {"Ear.R", Head, s.ear},           {"Leg.FL", Chest, flip(s.frontLeg)},
            {"Leg.FR", Chest, s.frontLeg},    {"Leg.BL", Spine, flip(s.backLeg)},
            {"Leg.BR", Spine, s.backLeg},     {"Tail", Spine, s.tail},
            {"TailTip", Tail, s.tailTip}};
}

/// Four legs from the hip and shoulder heights down to paws of `paw` radii on the ground.
void addLegs(PetBlueprint& pet, const Skeleton& s, float radius, glm::vec3 paw, S pawSurface) {
    const struct {
        glm::vec3 top;
        int bone;
    } legs[] = {{s.frontLeg, LegFR}, {s.backLeg, LegBR}};
    for (const auto& leg : legs) {
        // A centre at height paw.y puts the sole on the ground: the dog's 0.05 spans y from 0 to
        // 0.10. The limb ends at the height of the paw's top, where the two blend.
        const glm::vec3 foot(leg.top.x, paw.y, leg.top.z + 0.02f);
        const PetPart limb = capsule(leg.top, foot + glm::vec3(0.0f, paw.y, 0.0f), radius, leg.bone, S::Coat);
        const PetPart foot0 =
            ellipsoid(foot + glm::vec3(0.0f, 0.0f, paw.z * 0.3f), paw, leg.bone, pawSurface, 0.04f);
        pet.parts.push_back(limb);
        // One less than a right leg's bone is its left one, as with LegFR (8) and LegFL (7).
        pet.parts.push_back(mirrored(limb, leg.bone - 1));
        pet.parts.push_back(foot0);
        pet.parts.push_back(mirrored(foot0, leg.bone - 1));
    }
}

/// Two eyes at `eye` (and mirrored), a nose at `nose` and a mouth line at `mouth` of half width `mouthWidth`.
void addFace(PetBlueprint& pet, glm::vec3 eye, float eyeRadius, glm::vec3 nose, glm::vec3 noseRadii,
             glm::vec3 mouth, float mouthWidth) {
    // The face pieces have narrow blends, 0.004 here against the default of 0.05, or such small
    // shapes would melt into the head.
    const PetPart eyeR = ellipsoid(eye, glm::vec3(eyeRadius), Head, S::Eye, 0.004f);
    pet.parts.push_back(eyeR);
    pet.parts.push_back(mirrored(eyeR, Head));
    pet.parts.push_back(ellipsoid(nose, noseRadii, Head, S::Nose, 0.01f));
    pet.parts.push_back(capsule(mouth - glm::vec3(mouthWidth, 0.0f, 0.0f),
                                mouth + glm::vec3(mouthWidth, 0, 0), 0.016f, Head, S::Mouth, 0.008f));
}

} // namespace

int PetBlueprint::boneIndex(const std::string& boneName) const {
    for (std::size_t i = 0; i < bones.size(); ++i) {
        if (bones[i].name == boneName) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

PetBlueprint PetBlueprint::dog() {
    PetBlueprint pet;
    pet.name = "dog";
    pet.coatColor = {0.93f, 0.85f, 0.70f};
    pet.markingColor = {0.55f, 0.35f, 0.20f};
    pet.bellyColor = {0.98f, 0.95f, 0.88f};
    pet.pattern = PetPattern::Patches;
    pet.coat = PetCoat::Woolly;
    pet.seed = 11;
    // The joint positions serve the bones and the tops of the legs. The other pieces carry
    // coordinates of their own, so moving a joint means moving its pieces too.
    const Skeleton s{.hips = {0.0f, 0.58f, -0.28f},
                     .chest = {0.0f, 0.60f, 0.18f},
                     .neck = {0.0f, 0.72f, 0.32f},
                     .head = {0.0f, 0.90f, 0.44f},
                     .ear = {0.15f, 1.08f, 0.46f},
                     .frontLeg = {0.14f, 0.46f, 0.20f},
                     .backLeg = {0.14f, 0.46f, -0.26f},
                     .tail = {0.0f, 0.66f, -0.50f},
                     .tailTip = {0.0f, 0.80f, -0.62f}};
    pet.bones = bonesOf(s);
    // This assignment replaces the list, so it has to come before the helpers that append to it.
    // The first piece's blend has no effect, as there is nothing before it to blend with.
    pet.parts = {capsule({0.0f, 0.57f, -0.26f}, {0.0f, 0.60f, 0.20f}, 0.25f, Spine, S::Coat, 0.0f),
                 ellipsoid({0.0f, 0.50f, 0.0f}, {0.20f, 0.14f, 0.32f}, Chest, S::Belly),
                 capsule({0.0f, 0.66f, 0.30f}, {0.0f, 0.86f, 0.42f}, 0.14f, Neck, S::Coat, 0.08f),
                 ellipsoid({0.0f, 0.98f, 0.48f}, {0.19f, 0.18f, 0.19f}, Head, S::Face, 0.06f),
                 capsule({0.0f, 0.93f, 0.58f}, {0.0f, 0.90f, 0.72f}, 0.085f, Head, S::Face, 0.06f)};
    const PetPart ear = capsule({0.16f, 1.08f, 0.46f}, {0.22f, 0.90f, 0.45f}, 0.06f, EarR, S::Marking, 0.03f);
    pet.parts.push_back(ear);
    pet.parts.push_back(mirrored(ear, EarL));
    // The nose sits at the tip of the muzzle, whose capsule ends at z = 0.72 + 0.085 = 0.805; the
    // nose reaches 0.83 and so stands out.
    addFace(pet, {0.085f, 1.03f, 0.635f}, 0.034f, {0.0f, 0.93f, 0.80f}, {0.045f, 0.035f, 0.03f},
            {0.0f, 0.855f, 0.74f}, 0.045f);
    addLegs(pet, s, 0.08f, {0.085f, 0.05f, 0.11f}, S::Marking);
    // Both tail capsules share the point (0, 0.80, -0.62), which is also where TailTip starts, so
    // the tail bends where the two pieces overlap.
    pet.parts.push_back(capsule({0.0f, 0.66f, -0.48f}, {0.0f, 0.80f, -0.62f}, 0.06f, Tail, S::Coat, 0.04f));
    pet.parts.push_back(
        capsule({0.0f, 0.80f, -0.62f}, {0.0f, 0.96f, -0.68f}, 0.05f, TailTip, S::Coat, 0.03f));
    return pet;
}

PetBlueprint PetBlueprint::cat() {
    PetBlueprint pet;
    pet.name = "cat";
    pet.coatColor = {0.90f, 0.55f, 0.22f};
    pet.markingColor = {0.12f, 0.08f, 0.06f};
    pet.bellyColor = {0.97f, 0.93f, 0.85f};
    // The coat kind stays at its default, Sleek.
    pet.pattern = PetPattern::Stripes;
    pet.seed = 23;
    const Skeleton s{.hips = {0.0f, 0.56f, -0.32f},
                     .chest = {0.0f, 0.58f, 0.22f},
                     .neck = {0.0f, 0.66f, 0.34f},
                     .head = {0.0f, 0.84f, 0.46f},
                     .ear = {0.11f, 1.01f, 0.47f},
                     .frontLeg = {0.13f, 0.44f, 0.22f},
                     .backLeg = {0.13f, 0.44f, -0.30f},
                     .tail = {0.0f, 0.58f, -0.56f},
                     .tailTip = {0.0f, 0.46f, -0.82f}};
    pet.bones = bonesOf(s);
    pet.parts = {capsule({0.0f, 0.55f, -0.34f}, {0.0f, 0.58f, 0.26f}, 0.21f, Spine, S::Coat, 0.0f),
                 ellipsoid({0.0f, 0.47f, 0.0f}, {0.16f, 0.12f, 0.34f}, Chest, S::Belly),
                 capsule({0.0f, 0.62f, 0.30f}, {0.0f, 0.80f, 0.42f}, 0.13f, Neck, S::Coat, 0.08f),
                 ellipsoid({0.0f, 0.90f, 0.50f}, {0.18f, 0.16f, 0.16f}, Head, S::Face, 0.06f),
                 ellipsoid({0.0f, 0.84f, 0.62f}, {0.10f, 0.07f, 0.07f}, Head, S::Belly, 0.05f)};
    const PetPart ear = ellipsoid({0.12f, 1.04f, 0.47f}, {0.055f, 0.075f, 0.025f}, EarR, S::Marking, 0.03f);
    pet.parts.push_back(ear);
    pet.parts.push_back(mirrored(ear, EarL));
    addFace(pet, {0.075f, 0.94f, 0.625f}, 0.03f, {0.0f, 0.875f, 0.685f}, {0.035f, 0.025f, 0.02f},
            {0.0f, 0.80f, 0.67f}, 0.04f);
    // Paws of surface Coat take the stripes as the legs do, unlike the dog's paws in the marking
    // colour.
    addLegs(pet, s, 0.075f, {0.08f, 0.045f, 0.1f}, S::Coat);
    pet.parts.push_back(capsule({0.0f, 0.58f, -0.54f}, {0.0f, 0.46f, -0.82f}, 0.045f, Tail, S::Coat, 0.04f));
    pet.parts.push_back(
        capsule({0.0f, 0.46f, -0.82f}, {0.0f, 0.62f, -1.02f}, 0.042f, TailTip, S::Coat, 0.02f));
    return pet;
}

PetBlueprint PetBlueprint::elephant() {
    PetBlueprint pet;
    pet.name = "elephant";
    pet.coatColor = {0.58f, 0.58f, 0.62f};
    pet.markingColor = {0.72f, 0.56f, 0.58f};
    pet.bellyColor = {0.62f, 0.62f, 0.66f};
    pet.pattern = PetPattern::Plain;
    // Keeps PetFiles from writing or loading a fur file for this pet. The Skin pieces below take
    // the coat colour but no pattern.
    pet.furry = false;
    pet.seed = 37;
    const Skeleton s{.hips = {0.0f, 0.62f, -0.25f},
                     .chest = {0.0f, 0.64f, 0.20f},
                     .neck = {0.0f, 0.76f, 0.34f},
                     .head = {0.0f, 0.86f, 0.44f},
                     .ear = {0.22f, 0.92f, 0.40f},
                     .frontLeg = {0.20f, 0.46f, 0.22f},
                     .backLeg = {0.20f, 0.46f, -0.24f},
                     .tail = {0.0f, 0.72f, -0.44f},
                     .tailTip = {0.0f, 0.50f, -0.52f}};
    pet.bones = bonesOf(s);
    // Must directly follow bonesOf: its 13 bones fill 0 to 12, so this one lands on index 13, the
    // value of Trunk.
    pet.bones.push_back({"Trunk", Head, {0.0f, 0.78f, 0.64f}});
    // No piece of this pet is bound to Chest or Neck; their motion reaches the mesh through the
    // head and the front legs.
    pet.parts = {ellipsoid({0.0f, 0.64f, -0.02f}, {0.34f, 0.30f, 0.44f}, Spine, S::Skin, 0.0f),
                 ellipsoid({0.0f, 0.86f, 0.46f}, {0.23f, 0.23f, 0.21f}, Head, S::Skin, 0.08f),
                 capsule({0.0f, 0.80f, 0.62f}, {0.0f, 0.54f, 0.74f}, 0.075f, Trunk, S::Skin, 0.05f),
                 capsule({0.0f, 0.54f, 0.74f}, {0.0f, 0.30f, 0.78f}, 0.055f, Trunk, S::Skin, 0.03f)};
    const PetPart ear = ellipsoid({0.30f, 0.86f, 0.38f}, {0.20f, 0.24f, 0.03f}, EarR, S::Marking, 0.04f);
    pet.parts.push_back(ear);
    pet.parts.push_back(mirrored(ear, EarL));
    const PetPart tusk = capsule({0.10f, 0.66f, 0.60f}, {0.12f, 0.56f, 0.74f}, 0.024f, Head, S::Tusk, 0.01f);
    pet.parts.push_back(tusk);
    pet.parts.push_back(mirrored(tusk, Head));
    addFace(pet, {0.15f, 0.93f, 0.60f}, 0.03f, {0.0f, 0.29f, 0.81f}, {0.05f, 0.03f, 0.03f},
            {0.0f, 0.70f, 0.63f}, 0.04f);
    addLegs(pet, s, 0.12f, {0.125f, 0.05f, 0.13f}, S::Skin);
    pet.parts.push_back(capsule({0.0f, 0.72f, -0.42f}, {0.0f, 0.50f, -0.52f}, 0.025f, Tail, S::Skin, 0.03f));
    return pet;
}

} // namespace content
