#pragma once

#include "engine/anim/AnimationClip.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

#include <memory>
#include <string_view>
#include <vector>

namespace engine {

/// Plays `AnimationClip`s on a hierarchy: channel target i drives `targets[i]` (its local placement, or
/// the blend-shape weights of its `SkinnedMeshRenderer`). Each frame the playing clip advances by the
/// scaled frame time times `speed`, looping or holding its last pose, and is applied in `update`, so
/// skinning in the same frame sees the new pose. Targets that are gone are skipped.
class AnimationPlayer final : public Component {
public:
    std::vector<std::shared_ptr<const AnimationClip>> clips;
    std::vector<Ref<Transform>> targets;
    /// Start again at the end instead of holding the last pose.
    bool loop = true;
    float speed = 1.0f;

    /// Starts clip `index` from its beginning and applies its first pose; false (nothing changes) when
    /// there is no such clip.
    bool play(int index);
    /// The same for the first clip called `name`.
    bool play(std::string_view name);
    void stop() { playing_ = -1; }
    /// The index of the playing clip, -1 when none plays.
    int playing() const { return playing_; }
    /// Seconds into the playing clip.
    float time() const { return time_; }
    /// Moves the playing clip to `seconds` (wrapped or held like playback) and applies the pose.
    void setTime(float seconds);

    void update() override;

private:
    void apply() const;

    int playing_ = -1;
    float time_ = 0.0f;
};

} // namespace engine
