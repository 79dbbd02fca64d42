/*
 * Keeps the clock of one playing clip and writes its sampled pose into the target transforms. Both
 * ways of starting a clip, and the frame update, end in `setTime`, which brings the time into the
 * clip's range and then calls `apply`. They share `playing_`: while it is negative `setTime` and
 * `update` do nothing, and `apply` relies on that because it uses the index without a test of its
 * own.
 */
#include "engine/anim/AnimationPlayer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Mesh.h"
#include "engine/render/SkinnedMeshRenderer.h"

#include <algorithm>
#include <cmath>

namespace engine {

bool AnimationPlayer::play(int index) {
    // An empty slot counts as no clip, because `setTime` and `apply` dereference the entry
    // directly.
    if (index < 0 || static_cast<std::size_t>(index) >= clips.size() ||
        !clips[static_cast<std::size_t>(index)]) {
        return false;
    }
    // Must be set before `setTime`, which returns early while the index is negative.
    playing_ = index;
    setTime(0.0f);
    return true;
}

bool AnimationPlayer::play(std::string_view name) {
    const auto it = std::find_if(clips.begin(), clips.end(),
                                 [&](const auto& clip) { return clip && clip->name == name; });
    return it != clips.end() && play(static_cast<int>(it - clips.begin()));
}

void AnimationPlayer::setTime(float seconds) {
    if (playing_ < 0) {
        return;
    }
    const float duration = clips[static_cast<std::size_t>(playing_)]->duration();
    if (!std::isfinite(seconds)) {
        seconds = 0.0f;
    }
    // A clip without length is pinned to 0; `fmod` by 0 would give NaN.
    if (duration <= 0.0f) {
        seconds = 0.0f;
    } else if (loop) {
        // `fmod` keeps the sign of its first argument, so backward playback needs the second step:
        // with a duration of 2, -0.5 stays -0.5 and becomes 1.5, while 4.5 becomes 0.5.
        seconds = std::fmod(seconds, duration);
        seconds = seconds < 0.0f ? seconds + duration : seconds;
    } else {
        seconds = std::clamp(seconds, 0.0f, duration);
    }
    time_ = seconds;
    apply();
}

void AnimationPlayer::update() {
    if (playing_ >= 0) {
        setTime(time_ + Time::deltaTime() * speed);
    }
}

void AnimationPlayer::apply() const {
    const AnimationClip& clip = *clips[static_cast<std::size_t>(playing_)];
    std::vector<float> value;
    for (const AnimationClip::Channel& channel : clip.channels) {
        const auto target = static_cast<std::size_t>(channel.target);
        if (channel.target < 0 || target >= targets.size() || !targets[target]) {
            continue;
        }
        // The fewest components the switch below reads; a channel with fewer is skipped so that
        // indexing `value` stays in range.
        const int needed = channel.path == AnimationPath::Rotation            ? 4
                           : channel.path == AnimationPath::BlendShapeWeights ? 1
                                                                              : 3;
        if (channel.components < needed) {
            continue;
        }
        Transform& transform = *targets[target];
        value.assign(static_cast<std::size_t>(channel.components), 0.0f);
        channel.sample(time_, value);
        switch (channel.path) {
        case AnimationPath::Translation:
            transform.setLocalPosition({value[0], value[1], value[2]});
            break;
        case AnimationPath::Rotation:
            // The channel stores x, y, z, w, but glm's constructor takes w first.
            transform.setLocalRotation(glm::quat(value[3], value[0], value[1], value[2]));
            break;
        case AnimationPath::Scale:
            transform.setLocalScale({value[0], value[1], value[2]});
            break;
        case AnimationPath::BlendShapeWeights:
            if (auto* renderer = transform.gameObject().getComponent<SkinnedMeshRenderer>();
                renderer && renderer->sharedMesh()) {
                const int shapes = std::min(renderer->sharedMesh()->blendShapeCount(), channel.components);
                for (int s = 0; s < shapes; ++s) {
                    renderer->setBlendShapeWeight(s, value[static_cast<std::size_t>(s)]);
                }
            }
            break;
        }
    }
}

} // namespace engine
