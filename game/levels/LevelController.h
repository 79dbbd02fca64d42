#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"
#include "engine/core/Transform.h"
#include "game/actors/PetModel.h"
#include "game/levels/GroomingSceneModel.h"
#include "game/levels/MovementSplineModel.h"
#include "game/tools/GroomingElementType.h"

#include <glm/vec3.hpp>
#include <memory>
#include <optional>
#include <vector>

/// The grooming area of a level: runs the current pet's grooming steps in order (area part, chair, camera,
/// tool), adds up the grooming score, fills the washing puddle and turns the grooming chair.
class LevelController : public engine::Component {
public:
    /// Tool paths per step type.
    std::vector<MovementSplineModel> movementSplineModels;
    /// The current pet's steps in order.
    std::vector<GroomingElementType> groomingProcesses;
    /// The step being done.
    GroomingElementType currentGroomingStep = GroomingElementType::Wash;
    /// True while a step switch runs.
    bool isSwitchingGroomingStep = false;
    /// Parts of the grooming area per step type.
    std::vector<GroomingSceneModel> groomingSceneModels;
    /// The water puddle under the pet, hidden at creation.
    engine::Ref<engine::Transform> washingPuddleTr;
    /// Local height of the empty and of the full puddle.
    float minPuddleYPos = 0.0f;
    float maxPuddleYPos = 0.0f;
    /// Fill rate per second while the pet is washed.
    float puddleRiseSpeed = 1.0f;
    /// Drain rate per second during the washing step.
    float puddleFallSpeed = 0.3f;
    /// Fill level, shown clamped to [0, 1]; carried over between washing steps of a day.
    float puddleT = 0.0f;
    /// Sum of the progress of the steps ended so far this day.
    float totalGroomingScore = 0.0f;
    /// Factor of the chair rotation.
    float rotatingSpeed = 1.0f;
    /// Euler angles (degrees) of one rotation call at factor 1.
    glm::vec3 rotatingDir{0.0f};
    /// Chair of the current step.
    engine::Ref<engine::Transform> currentGroomingChairTr;
    /// The pet being groomed.
    std::shared_ptr<PetModel> currentPetModel;

    /// Takes the pet's steps and sets up the first one before returning.
    void SetupGroomingSteps(int petID);
    /// Goes to the step at `stepIndex` of `groomingProcesses`, or finishes the pet past the last one.
    void SetGroomingStep(int stepIndex);
    /// Goes to the step after the current one.
    void MoveToNextGroomingProcess();
    /// The total divided by the number of steps; 0 below a total of 0.01 or without steps.
    float GetGroomingScore() const;
    /// The first tool paths of `type`, or none.
    std::optional<MovementSplineModel> GetMovementSpline(GroomingElementType type) const;
    /// The progress target (seconds) of the first area part of `type`, or 0.
    float GetTargetProgress(GroomingElementType type) const;
    engine::Ref<engine::Transform> GetGroomingPivot() const { return currentGroomingChairTr; }
    /// Raises the puddle by frame time × `puddleRiseSpeed` while it is not full.
    void IsWashingPet();
    /// Turns the chair about its own axes by `rotatingDir` × `rotatingSpeed` degrees (negated for left).
    void RotateGroomingChair(bool right);

    /// Hides the puddle.
    void awake() override;

private:
    engine::Sequence StepSwitch(int stepIndex);
    engine::Sequence Puddle();

    engine::SequenceHandle puddleCor;
};
