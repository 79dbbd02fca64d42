#pragma once

#include "engine/gpu/AsyncReadbackRequest.h"

#include <algorithm>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {
class AnimationCurve;
class Camera;
class ComputeShader;
class Mesh;
class Transform;
} // namespace engine

namespace PlumoGroomingTool {

/// Small helpers used across the fur code.
class Extensions {
public:
    ///@{
    /// The constants of `rand`.
    static constexpr glm::vec2 staticVec{12.9898f, 78.233f};
    static constexpr float staticFloat = 43758.547f;
    ///@}

    /// Enables or disables `keyWord` on `compute`.
    static void setKeywordEnabled(engine::ComputeShader& compute, std::string_view keyWord, bool enable);
    /// The data of a finished readback copied into a new long-lived array of T (zero-initialised, then
    /// filled); empty when the request has no data.
    template <class T>
    static std::shared_ptr<std::vector<T>> ToPersistentArray(const engine::AsyncReadbackRequest& request) {
        const std::span<const T> data = request.data<T>();
        auto array = std::make_shared<std::vector<T>>(data.size());
        std::copy(data.begin(), data.end(), array->begin());
        return array;
    }
    /// x − ⌊x⌋.
    static float fract(float x);
    /// A repeatable pseudo-random number in [0, 1) from a 2-vector, computed in single precision like the
    /// kernels do: fract(sin(co · staticVec) × staticFloat).
    static float rand(const glm::vec2& co);
    /// Component-wise absolute value.
    static glm::vec3 AbsVec3(const glm::vec3& v);
    ///@{
    /// "x: 1, y: 2" (and ", z: ", ", w: " as the vector has them), each value in shortest float form.
    static std::string toRealString(const glm::vec2& v);
    static std::string toRealString(const glm::vec3& v);
    static std::string toRealString(const glm::vec4& v);
    ///@}
    /// A curve fingerprint: the float sum, key by key, of time, value, in-tangent, in-weight, out-tangent,
    /// out-weight and weighted mode, added one after another in that order.
    static float getCurveSum(const engine::AnimationCurve& curve);
    /// The component of `vec` furthest from 1: the smallest one when (1 − min) > (max − 1), else the largest.
    static float getValueFurthestFromOne(const glm::vec3& vec);
    /// The matrix with the translation of `inMatrix`, the look rotation of its column 2 (forward) and column
    /// 1 (up), and scale `transformLossyScale`: strips shear and scale from a transform matrix.
    static glm::mat4 createTransAndRotationMatrix(const glm::mat4& inMatrix,
                                                  const glm::vec3& transformLossyScale);

    /// The end-sphere centres and radius of a capsule in world space.
    struct WorldSpaceCapsule {
        /// Centre of the first end sphere.
        glm::vec3 point0{0.0f};
        /// Centre of the second end sphere.
        glm::vec3 point1{0.0f};
        /// Radius of both end spheres.
        float radius = 0.0f;
    };
    /// The world-space capsule of a capsule collider on `transform`: `center` in local space, `radius`,
    /// `height` and `direction` (0 = x, 1 = y, 2 = z axis) as the collider has them. The radius scales with
    /// the larger of the two cross-axis world scales and the height with the axis scale; a capsule shorter
    /// than its two end spheres is a sphere (both points at the centre). Any other direction gives radius 0
    /// and both points at the centre.
    static WorldSpaceCapsule toWorldSpaceCapsule(const engine::Transform& transform, const glm::vec3& center,
                                                 float radius, float height, int direction);

    /// `lodCamera` when set; otherwise the main camera when there is one; otherwise the current camera.
    static engine::Camera* getCamera(engine::Camera* lodCamera);
    /// An editor-only repair of a mesh's import settings; nothing at run time.
    static void fixRwAndIndexFormat(engine::Mesh&) {}

    /// function(value).
    template <class T, class F>
    static decltype(auto) let(T&& value, F&& function) {
        return std::forward<F>(function)(std::forward<T>(value));
    }
    /// Runs action(value) and returns value.
    template <class T, class F>
    static T also(T value, F&& action) {
        std::forward<F>(action)(value);
        return value;
    }
};

} // namespace PlumoGroomingTool
