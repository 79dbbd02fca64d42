#pragma once

#include "engine/core/Prefab.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/ui/Text.h"
#include "game/core/MonoSingleton.h"
#include "game/levels/GroomRequestModel.h"
#include "game/levels/LevelModel.h"
#include "game/levels/MovementSplineModel.h"
#include "game/levels/PetGroomRequests.h"
#include "game/levels/ShopController.h"
#include "game/tools/GroomingElementType.h"

#include <cstdint>
#include <glm/vec3.hpp>
#include <memory>
#include <optional>
#include <vector>

class NPCController;

/// Runs one day of the shop: chooses the level, builds the shop and the day's grooming requests, brings
/// the customers in one after another, switches between the shop view and the grooming area, records each
/// finished request and, at the end of the day, reports it and advances the stored progress.
class LevelsManager : public MonoSingleton<LevelsManager> {
public:
    /// A drawn request: a pet and the position of one of its request templates.
    struct GroomRequestsForPet {
        std::int32_t petID = 0;
        std::int32_t groomingRequestID = 0;
        friend bool operator==(const GroomRequestsForPet&, const GroomRequestsForPet&) = default;
    };

    /// Shop template.
    std::shared_ptr<engine::Prefab> shopPrefab;
    /// Shows "DAY {0}".
    engine::Ref<engine::Text> currentLevelTMP;
    /// The shop copy.
    engine::Ref<ShopController> currentShop;
    /// Level templates in play order.
    std::vector<LevelModel> levelPrefabs;
    /// First template position used once all templates have been played.
    std::int32_t startingRandomLevelIndex = 3;
    /// Development override: when 0 or more, always play that template position.
    std::int32_t overrideCurrentLevel = -1;
    /// The running level.
    std::optional<LevelModel> currentLevelModel;
    /// Request templates per pet; the entry of pet p stands at position p.
    std::vector<PetGroomRequests> petGroomingRequests;
    /// The day's requests per pet, in the order the pets were added.
    std::vector<PetGroomRequests> currentGroomRequests;
    /// Pairs drawn so far by the random request draw.
    std::vector<GroomRequestsForPet> currentGroomRequestIDs;
    /// Request of the customer being served.
    std::shared_ptr<GroomRequestModel> currentGroomingRequest;
    /// True while the shop view is shown, false while the grooming area is shown.
    bool isInShopScene = false;
    /// Set when the day has ended.
    bool finishedCurrentLevel = false;
    /// Number of `WalkNPCIn` calls made this day.
    std::int32_t currentLevelGroomRequestCounter = 0;
    /// Number of requests of the day.
    std::int32_t currentLevelTotalGroomRequests = 0;
    /// The shop's customer figures, in rotation order.
    std::vector<engine::Ref<NPCController>> nPCControllers;
    /// The customer figure in use.
    engine::Ref<NPCController> currentNPCController;
    /// Position of the next customer figure in `nPCControllers`.
    std::int32_t currentNPCIndex = 0;
    /// Set from the start of a move to the grooming area until the grooming area is open.
    bool isTransitioningToGroomingProcess = false;

    /// Day number, 1 for the first day.
    std::int32_t currentLevel() const { return currentLevel_; }

    /// Brings in the next customer with the next open request, or ends the day after the last one.
    void WalkNPCIn();
    /// Moves from the shop to the grooming area (overlay first, the area 0.5 seconds later).
    void StartGroomingProcess();
    /// Asks the running level for the step after the current one.
    void MoveToNextGroomingProcess();
    /// Records the finished request of the current customer and returns to the shop 0.5 seconds later.
    void FinishedAllGroomingSteps(float score);
    /// `SetCurrentNPC` then `WalkNPCIn`.
    void FinishedGroomingRequest();
    /// Hides every customer figure and takes the next one in the rotation.
    void SetCurrentNPC();
    /// The running level's tool paths for `type`, or none without a running level.
    std::optional<MovementSplineModel> GetCurrentLevelsMovingSpline(GroomingElementType type) const;
    /// The running level's progress target for `type`, or 5 without a running level.
    float GetProgressTargetForProcess(GroomingElementType type) const;
    /// The running level's current grooming chair.
    engine::Ref<engine::Transform> GetCurrentLevelGroomingPivot() const;
    /// World position of the shop's door.
    glm::vec3 GetCurrentShopsDoorPos() const;
    /// World position of the shop's counter spot.
    glm::vec3 GetCurrentShopsPetCounterPos() const;
    /// Raises the running level's washing puddle.
    void TriggerWashingPet();
    /// Turns the running level's grooming chair one step.
    void RotateShopsGroomingChair(bool right);

    void Init() override;
    /// Sets up the day (replaces the base creation step).
    void awake() override;

private:
    void InitCurrentLevel();
    void InitShop();
    void InitCurrentGroomRequests();
    /// A copy of request template `k` of pet `p`, or null (reported) when there is none.
    std::shared_ptr<GroomRequestModel> CopyRequestTemplate(std::int32_t p, std::int32_t k) const;
    /// Appends `requests` to pet `petID`'s entry of the day, adding the entry when the pet has none.
    void AddDayRequests(std::int32_t petID, const std::vector<std::shared_ptr<GroomRequestModel>>& requests);
    std::shared_ptr<GroomRequestModel> GetRandomRequestModel(std::int32_t petID);
    std::shared_ptr<GroomRequestModel> GetNextGroomRequest() const;
    void ToggleGameScene();
    void EndDay();
    LevelController* RunningLevel() const;

    std::int32_t currentLevel_ = 1;
};
