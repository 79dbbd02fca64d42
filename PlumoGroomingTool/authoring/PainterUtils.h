#pragma once

#include <memory>
#include <string>

namespace engine {
class GameObject;
class Mesh;
class Transform;
} // namespace engine

namespace PlumoGroomingTool {

/// Mesh and object look-ups of the authoring tools.
class PainterUtils {
public:
    /// The shared mesh of the object's mesh filter when it has one and no skinned mesh renderer, of its
    /// skinned mesh renderer when it has that and no mesh filter; null when it has both, neither, or there
    /// is no object.
    static std::shared_ptr<engine::Mesh> getMeshWithoutTransform(const engine::GameObject* object);
    /// Without a parent, the active object named `furObjectName` anywhere in the scene; with one, the child
    /// of that name. A path of names ("Body/BodyFur") leads down one child level per name, from `parent` or
    /// from an active object named like its first part. Null when there is none.
    static engine::GameObject* findExistingFurObject(const std::string& furObjectName,
                                                     const engine::Transform* parent);
    /// The first object at or below `root` (depth first) that has a mesh `getMeshWithoutTransform` returns.
    static engine::GameObject* findMeshObject(engine::GameObject& root);
};

} // namespace PlumoGroomingTool
