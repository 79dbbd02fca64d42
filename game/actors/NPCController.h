#pragma once

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorHash.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"
#include "engine/core/Transform.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "game/levels/GroomRequestModel.h"

#include <cstdint>
#include <glm/vec3.hpp>
#include <memory>

/// A customer: carries its pet to the counter and shows its request, waits hidden while the pet is
/// groomed, takes the pet back, rates it with a face and an emoji, pays with money decks and walks out,
/// which brings the next customer in.
class NPCController : public engine::Component {
public:
    /// Score a customer must see exceeded to be happy, unless the scene sets another.
    static constexpr float defaultMinGroomTarget = 0.4f;

    /// Walking speed, units per second.
    float walkSpeed = 1.0f;
    /// Speed of the turn toward the camera at the counter (the turn takes 1 ÷ `rotateSpeed` seconds).
    float rotateSpeed = 3.0f;
    /// Body animations: the first animator among the children, taken at creation.
    engine::Ref<engine::Animator> npcAnimator;
    std::int32_t HASH_WALK = engine::animatorHash("Walking");
    std::int32_t HASH_DROP = engine::animatorHash("Drop");
    std::int32_t HASH_PICKUP = engine::animatorHash("PickUp");
    /// True while a walk runs; a new walk is refused meanwhile.
    bool isWalking = false;
    /// Where the carried pet sits.
    engine::Ref<engine::Transform> petAttachmentPivot;
    /// Score the groomed pet must exceed for the customer to be happy.
    float minGroomTarget = defaultMinGroomTarget;
    /// Range of the base payment.
    float minMoney = 0.0f;
    float maxMoney = 0.0f;
    /// The request this customer brought.
    std::shared_ptr<GroomRequestModel> currentGroomRequest;
    /// True from the start of the rating until the customer reaches the door.
    bool isProcessingFinalScore = false;
    /// Speed of the face blend (it takes 1 ÷ `faceChangeAnimSpeed` seconds).
    float faceChangeAnimSpeed = 1.0f;
    /// Face blend shapes of a happy and of an unhappy customer.
    std::int32_t happyExpressionIndex = 0;
    std::int32_t angryExpressionIndex = 1;
    /// Face mesh whose blend shapes show the expression.
    engine::Ref<engine::SkinnedMeshRenderer> characterFaceSkinnedMesh;

    /// Walks to `counterPos`, turns to the camera and shows `nextGroomRequest`; ignored during a walk.
    void WalkToCounter(const glm::vec3& counterPos, std::shared_ptr<GroomRequestModel> nextGroomRequest);
    /// Walks out to `doorPos` and hands over to the next customer; ignored during a walk.
    void WalkToDoor(const glm::vec3& doorPos);
    /// Takes the pet into the arms.
    void AttachPet(engine::Transform& petTransform);
    void DropPet();
    /// Rates the groomed pet with `score`, pays and leaves; ignored while a rating runs.
    void SetPetGroomingScore(float score);

    /// Takes the animator.
    void awake() override;

private:
    engine::Sequence Walk(glm::vec3 target, bool withRequest);
    engine::Sequence TurnToCamera();
    engine::Sequence FinalScore(float score);
    void SetFaceWeight(int index, float weight);
    void SetWalking(bool walking);
};
