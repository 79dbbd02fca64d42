/*
 * Animates a text once, then deactivates its object. Without a target the text rises, fades and
 * shrinks; with one it flies there. `InitText` plays at once on an active object, or leaves a flag
 * for `onEnable`.
 */
#include "game/presentation/AnimatedTextEffectController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/math/MathUtils.h"

#include <algorithm>

void AnimatedTextEffectController::onEnable() {
    if (!label) {
        label = gameObject().getComponentInChildren<engine::Text>(true);
    }
    // While `firstActivation` is set, an activation only clears it and plays nothing.
    if (firstActivation) {
        firstActivation = false;
    } else if (autoActivate || playOnActivation) {
        Play();
    }
}

void AnimatedTextEffectController::InitText(const std::string& textValue, engine::Transform* _targetToMove) {
    if (label) {
        label->text = textValue;
    }
    targetToMove = _targetToMove;
    if (gameObject().activeInHierarchy()) {
        Play();
    } else {
        playOnActivation = true;
    }
}

void AnimatedTextEffectController::Play() {
    // Two running sequences would both move the text.
    stopSequence(animCor);
    animCor = startSequence(Animate());
}

engine::Sequence AnimatedTextEffectController::Animate() {
    engine::Transform& text = transform();
    // Alpha is forced to 1, since a run stopped midway leaves the label partly faded.
    const glm::vec4 c0 = label ? glm::vec4(glm::vec3(label->color), 1.0f) : glm::vec4(1.0f);
    const glm::vec4 c1{glm::vec3(c0), 0.0f};
    const glm::vec3 s0{1.0f};
    const glm::vec3 s1{0.0f};
    if (!targetToMove) {
        const glm::vec3 p0 = text.position();
        const glm::vec3 p1 = p0 + glm::vec3(0.0f, 8.0f, 0.0f);
        // Lasts 1 / `animSpeed` seconds: a speed of 2 takes half a second.
        for (float t = 0.0f; t < 1.0f;) {
            t += engine::Time::deltaTime() * animSpeed;
            const float k = std::clamp(t, 0.0f, 1.0f);
            if (label) {
                label->color = c0 + (c1 - c0) * k;
            }
            text.setPosition(engine::lerp(p0, p1, k));
            text.setLocalScale(engine::lerp(s0, s1, k));
            co_await engine::nextFrame();
        }
    } else {
        // `d` is a squared distance: flight ends within about 0.32 units, and shrinking starts
        // within about 1.73. The initial 100 only lets the loop start.
        for (float d = 100.0f; d > 0.1f && targetToMove;) {
            const float step = engine::Time::deltaTime() * animSpeed;
            text.setPosition(engine::moveTowards(text.position(), targetToMove->position(), step));
            if (d < 3.0f) {
                text.setLocalScale(engine::moveTowards(text.localScale(), s1, step));
            }
            const glm::vec3 offset = targetToMove->position() - text.position();
            d = glm::dot(offset, offset);
            co_await engine::nextFrame();
        }
    }
    // Colour and scale are restored for the next run; the position is not.
    if (label) {
        label->color = c0;
    }
    text.setLocalScale(s0);
    playOnActivation = false;
    gameObject().setActive(false);
}
