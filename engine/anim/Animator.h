#pragma once

#include "engine/anim/AnimatorHash.h"
#include "engine/core/Component.h"

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

/// A procedural motion of an object's local transform, bound to an animator parameter.
struct Motion {
    enum class Shape {
        Bob,    ///< Walking steps: height amplitude × |sin(2π u)|, two steps per cycle.
        Wiggle, ///< Turns left and right about the local y axis: amplitude × sin(2π u) degrees.
        Shake, ///< Quick roll about the local z axis, dying out: amplitude × (1 − u) × sin(8π u) degrees.
        Hop,   ///< One jump: height amplitude × sin(π u).
        Pulse, ///< One swell of the scale: 1 + amplitude × sin(π u).
    };
    enum class Start {
        WhileBool, ///< Loops while the bool parameter is true, cycle after cycle; stops when it turns false.
        OnTrigger, ///< Plays once, for `duration`, each time the trigger parameter fires.
    };

    Shape shape = Shape::Bob;
    Start start = Start::WhileBool;
    /// Seconds of one cycle (looping) or of the whole motion (triggered); u is the time over it.
    float duration = 0.5f;
    /// World units for Bob and Hop, degrees for Wiggle and Shake, a fraction of the scale for Pulse.
    float amplitude = 0.1f;
};

/// Animation parameters by name hash (`animatorHash`) and the motions content binds to them.
///
/// Each name has its own trigger, bool, float and integer slot, so one name can serve as a bool and as
/// a trigger. The animator evaluates after every `update` and sequence of the frame (in `lateUpdate`):
/// bool motions follow their bool, and a set trigger starts every motion bound to it (restarting one that
/// plays). Triggers are then reset, used or not, so a trigger fires at most one evaluation. The motions add
/// their offsets to the local transform on top of whatever else moves it, and take them off again when
/// they end or the animator is disabled.
class Animator : public Component {
public:
    void setTrigger(std::int32_t id);
    void setTrigger(std::string_view name) { setTrigger(animatorHash(name)); }
    void resetTrigger(std::int32_t id);
    void resetTrigger(std::string_view name) { resetTrigger(animatorHash(name)); }

    void setBool(std::int32_t id, bool value) { parameter(id).boolean = value; }
    void setBool(std::string_view name, bool value) { setBool(animatorHash(name), value); }
    /// False for a name never set.
    bool getBool(std::int32_t id) const;
    bool getBool(std::string_view name) const { return getBool(animatorHash(name)); }

    void setFloat(std::int32_t id, float value) { parameter(id).number = value; }
    void setFloat(std::string_view name, float value) { setFloat(animatorHash(name), value); }
    /// 0 for a name never set.
    float getFloat(std::int32_t id) const;
    float getFloat(std::string_view name) const { return getFloat(animatorHash(name)); }

    void setInteger(std::int32_t id, int value) { parameter(id).integer = value; }
    void setInteger(std::string_view name, int value) { setInteger(animatorHash(name), value); }
    /// 0 for a name never set.
    int getInteger(std::int32_t id) const;
    int getInteger(std::string_view name) const { return getInteger(animatorHash(name)); }

    /// Binds `motion` to parameter `id`. A duration that is not positive or a value that is not finite is
    /// reported and the motion is not bound.
    void bind(std::int32_t id, const Motion& motion);
    void bind(std::string_view name, const Motion& motion) { bind(animatorHash(name), motion); }
    /// True while a motion bound to `id` plays.
    bool isPlaying(std::int32_t id) const;
    bool isPlaying(std::string_view name) const { return isPlaying(animatorHash(name)); }

    void lateUpdate() override;
    void onDisable() override;

private:
    struct Parameter {
        bool trigger = false;
        bool boolean = false;
        float number = 0.0f;
        int integer = 0;
    };
    struct Binding {
        std::int32_t id;
        Motion motion;
        bool playing = false;
        float elapsed = 0.0f;
    };
    /// Offsets of the motions: added to the position, multiplied onto rotation and scale.
    struct Offset {
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 scale{1.0f};
    };

    Parameter& parameter(std::int32_t id) { return parameters_[id]; }
    const Parameter* find(std::int32_t id) const;
    static Offset offsetOf(const Binding& binding);
    /// Replaces the applied offset by `offset` on the local transform.
    void apply(const Offset& offset);

    std::unordered_map<std::int32_t, Parameter> parameters_;
    std::vector<Binding> bindings_;
    Offset applied_;
};

} // namespace engine
