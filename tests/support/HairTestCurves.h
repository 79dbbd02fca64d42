#pragma once

#include <filesystem>
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

namespace engine {
class GameObject;
class Mesh;
} // namespace engine

namespace plumo::test {

/// One curve: its points, root first.
using Curve = std::vector<glm::vec3>;

/// `strands` curves of `points` points hanging from a small disc of `radius` around `root`: each leaves the
/// disc outward and falls in a smooth arc to `length` below, like a ponytail.
std::vector<Curve> ponytail(const glm::vec3& root, int strands, int points, float length, float radius);

/// Curves grown from the vertices of `mesh` whose position passes `region`: each leaves its vertex along the
/// normal and bends down under gravity over `length`, like a mane. Object-space points.
std::vector<Curve> maneFromMesh(const engine::Mesh& mesh, const std::function<bool(const glm::vec3&)>& region,
                                int points, float length);

/// A skinned sphere of radius 0.5 at the origin, wholly weighted to the bone "Head" (returned), under an
/// object "Rig".
struct SkinnedHead {
    engine::GameObject* object = nullptr;
    engine::GameObject* bone = nullptr;
};
SkinnedHead createSkinnedHead();

/// Writes a .glb of a sphere of radius 0.5 skinned to one bone, with a lit skin-coloured material.
void writeSkinnedHeadGlb(const std::filesystem::path& file);

} // namespace plumo::test
