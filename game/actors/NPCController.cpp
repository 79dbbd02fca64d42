/*
 * Runs an NPC's visit as a chain of coroutines. WalkToCounter() leads to a turn towards the camera
 * and hands the grooming request to the menu. SetPetGroomingScore() later starts the payout and
 * the facial reaction, which ends by walking to the door. Arriving there hides the NPC and asks
 * LevelsManager for the next one. isWalking and isProcessingFinalScore keep a second walk or score
 * from starting while one is under way.
 */
#include "game/actors/NPCController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Scheduler.h"
#include "engine/core/Time.h"
#include "engine/math/MathUtils.h"
#include "engine/render/Camera.h"
#include "game/actors/PetController.h"
#include "game/actors/PetsManager.h"
#include "game/levels/LevelsManager.h"
#include "game/presentation/MenuManager.h"
#include "game/presentation/MoneyBunchManager.h"

#include <algorithm>

void NPCController::awake() {
    npcAnimator = gameObject().getComponentInChildren<engine::Animator>(true);
}

void NPCController::WalkToCounter(const glm::vec3& counterPos,
                                  std::shared_ptr<GroomRequestModel> nextGroomRequest) {
    // A call during a walk is ignored, and its request is not stored.
    if (isWalking) {
        return;
    }
    isWalking = true;
    currentGroomRequest = std::move(nextGroomRequest);
    // FinalScore() leaves its expression at full weight, so blend shapes 0 and 1 are cleared
    // before the next visit.
    SetFaceWeight(0, 0.0f);
    SetFaceWeight(1, 0.0f);
    engine::Scheduler::run(*this, Walk(counterPos, true));
}

void NPCController::WalkToDoor(const glm::vec3& doorPos) {
    if (isWalking) {
        return;
    }
    isWalking = true;
    engine::Scheduler::run(*this, Walk(doorPos, false));
}

void NPCController::AttachPet(engine::Transform& petTransform) {
    // Parenting comes first, so that the local values set below are relative to the pivot.
    petTransform.setParent(petAttachmentPivot.get(), false);
    petTransform.setLocalEulerAngles(glm::vec3(0.0f));
    petTransform.setLocalPosition(glm::vec3(0.0f));
    petTransform.setLocalScale(glm::vec3(1.0f));
}

void NPCController::DropPet() {
    if (npcAnimator) {
        npcAnimator->setTrigger(HASH_DROP);
    }
}

void NPCController::SetPetGroomingScore(float score) {
    // The flag stays set until the NPC has reached the door, so a visit is scored and paid once.
    if (isProcessingFinalScore) {
        return;
    }
    isProcessingFinalScore = true;
    engine::Scheduler::run(*this, FinalScore(score));
}

void NPCController::SetWalking(bool walking) {
    if (npcAnimator) {
        npcAnimator->setBool(HASH_WALK, walking);
    }
}

void NPCController::SetFaceWeight(int index, float weight) {
    if (characterFaceSkinnedMesh) {
        characterFaceSkinnedMesh->setBlendShapeWeight(index, weight);
    }
}

engine::Sequence NPCController::Walk(glm::vec3 target, bool withRequest) {
    engine::Transform& body = transform();
    const glm::vec3 start = body.position();
    SetWalking(true);
    float d = glm::distance(body.position(), target);
    while (d > 0.1f) {
        body.setPosition(engine::moveTowards(body.position(), target, walkSpeed * engine::Time::deltaTime()));
        // The heading is taken from the start point, not from the last step. It is skipped while
        // the body has hardly moved, since a near-zero vector has no direction.
        if (const glm::vec3 along = body.position() - start; glm::length(along) > 1e-5f) {
            body.setRotation(engine::lookRotation(along, body.up()));
        }
        d = glm::distance(body.position(), target);
        co_await engine::nextFrame();
    }
    SetWalking(false);
    // Cleared before the managers are called below, because WalkToCounter() and WalkToDoor() do
    // nothing while it is set.
    isWalking = false;
    if (!withRequest) {
        if (const auto pet = PetsManager::instance()->currentPetModel; pet && pet->petController) {
            pet->petController->DeattachedFromNPC();
        }
        // Nothing suspends after this, so the remaining steps still run in the same resume. The
        // score flag is reset before the next NPC is chosen, leaving this one ready for another
        // visit.
        gameObject().setActive(false);
        isProcessingFinalScore = false;
        LevelsManager::instance()->SetCurrentNPC();
        LevelsManager::instance()->WalkNPCIn();
        co_return;
    }
    co_await TurnToCamera();
    if (currentGroomRequest) {
        MenuManager::instance()->SetCurrentGroomingRequest(*currentGroomRequest);
    }
}

engine::Sequence NPCController::TurnToCamera() {
    engine::Transform& body = transform();
    const glm::quat r0 = body.rotation();
    glm::quat r1 = r0;
    if (const engine::Camera* camera = engine::Camera::main()) {
        // lookAt() serves only to compute the target angles. Pitch is dropped to keep the body
        // from tilting, and the old rotation is restored so the blend starts from it. Without a
        // main camera both ends are equal and the NPC keeps its rotation.
        body.lookAt(camera->transform().position());
        const glm::vec3 facing = body.eulerAngles();
        r1 = engine::quatFromEuler(0.0f, facing.y, facing.z);
        body.setRotation(r0);
    }
    float t = 0.0f;
    while (t < 1.0f) {
        t += engine::Time::deltaTime() * rotateSpeed;
        body.setRotation(engine::nlerp(r0, r1, t));
        co_await engine::nextFrame();
    }
}

engine::Sequence NPCController::FinalScore(float score) {
    auto shown = [this] { return gameObject().activeInHierarchy(); };
    // Holds the pickup and payout back until the NPC is active in the hierarchy.
    co_await engine::waitUntil(shown);
    if (npcAnimator) {
        npcAnimator->setTrigger(HASH_PICKUP);
    }
    co_await engine::waitSeconds(0.5f);

    float money = engine::Random::range(minMoney, maxMoney);
    const bool happy = score > minGroomTarget;
    if (happy) {
        money *= static_cast<float>(LevelsManager::instance()->currentLevel());
    }
    // One deck stands for 10 of money, but the value is divided by at most ten decks. 45 gives 4
    // decks of 11.25, 250 gives 25 decks with a value of 25, and less than 10 gives no decks and a
    // value of 0.
    const int decks = static_cast<int>(money / 10.0f);
    const float deckValue = decks > 0 ? money / static_cast<float>(std::min(decks, 10)) : 0.0f;
    MoneyBunchManager::instance()->InitMoneyBunch(LevelsManager::instance()->GetCurrentShopsPetCounterPos(),
                                                  decks, deckValue);

    const int expression = happy ? happyExpressionIndex : angryExpressionIndex;
    MenuManager::instance()->ToggleEmojiExpression(happy);
    float t = 0.0f;
    while (t < 1.0f) {
        t += engine::Time::deltaTime() * faceChangeAnimSpeed;
        // The clamp keeps the last step, where t can pass 1, from exceeding a weight of 100.
        SetFaceWeight(expression, 100.0f * std::clamp(t, 0.0f, 1.0f));
        co_await engine::nextFrame();
    }
    for (float held = 0.0f; held < 3.0f;) {
        held += engine::Time::deltaTime();
        SetFaceWeight(expression, 100.0f);
        co_await engine::nextFrame();
    }
    // The walk starts only after the expression has been held for three seconds, and its end
    // clears isProcessingFinalScore.
    WalkToDoor(LevelsManager::instance()->GetCurrentShopsDoorPos());
}
