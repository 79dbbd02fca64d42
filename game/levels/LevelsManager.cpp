/*
 * Runs one shop day as a loop between two views. Startup reads the stored day number, copies a
 * level template and the shop, builds the day's request list and opens the shop view. Each
 * customer then takes the first open request, the view switches to the grooming area, and the
 * finished score marks the request completed and switches back. The two views share one flag that
 * every switch flips, so switches must not be doubled. When the walk-in counter passes the day's
 * request total, the day is reported and the stored progress moves on by one.
 */
#include "game/levels/LevelsManager.h"

#include "engine/core/Find.h"
#include "engine/core/Random.h"
#include "engine/storage/Commit.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/Preferences.h"
#include "game/actors/NPCController.h"
#include "game/actors/PetController.h"
#include "game/actors/PetsManager.h"
#include "game/core/DataManager.h"
#include "game/core/GameManager.h"
#include "game/core/SessionManager.h"
#include "game/core/TextResources.h"
#include "game/levels/GroomingTools.h"
#include "game/levels/LevelController.h"
#include "game/presentation/CameraController.h"
#include "game/presentation/MenuManager.h"
#include "game/presentation/MoneyBunchManager.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace {

/// A fresh, open request with the template's name, pet and target picture.
std::shared_ptr<GroomRequestModel> copyOf(const GroomRequestModel& request) {
    // A separate object is needed because completion is recorded on the request itself; marking a
    // shared template would make it look finished when it is drawn again.
    auto copy = std::make_shared<GroomRequestModel>(request);
    copy->isCompleted = false;
    return copy;
}

void logMissingRequests(std::int32_t petID) {
    engine::Log::error(fmt::format("Couldn't find grooming requests for this pet: {0}", petID));
}

} // namespace

void LevelsManager::Init() {
    // Set ahead of the base call so that the value is already in place when the base
    // initialisation runs.
    persistOnSceneLoad = false;
    MonoSingleton::Init();
}

// The order of the calls matters: requests are built inside InitShop and take their pets from the
// level copied by InitCurrentLevel, and the view switch needs both objects to exist. The view flag
// starts as false, so the single ToggleGameScene call here turns it true and opens the shop.
void LevelsManager::awake() {
    currentLevel_ = engine::Preferences::getInt(TextResources::KEY_GAME_LEVEL, 1);
    // Days count from 1, and the day's end must be able to store the next one. The level position counts
    // the days played, so a stored day out of that range is repaired from it.
    if (currentLevel_ < 1 || currentLevel_ == std::numeric_limits<std::int32_t>::max()) {
        const std::int32_t played = engine::Preferences::getInt(TextResources::KEY_GAME_LEVEL_INDEX, 0);
        // Keeps the result below the largest integer, so the increment at the end of the day
        // cannot overflow. For example, a stored day of 0 with a level position of 4 becomes day
        // 5, while a negative position gives day 1.
        const std::int32_t repaired =
            played >= 0 && played < std::numeric_limits<std::int32_t>::max() - 1 ? played + 1 : 1;
        engine::Log::warning(
            fmt::format("Day {0} is not a day number; playing day {1}.", currentLevel_, repaired));
        currentLevel_ = repaired;
        engine::Preferences::setInt(TextResources::KEY_GAME_LEVEL, currentLevel_);
    }
    if (currentLevelTMP) {
        currentLevelTMP->text = fmt::format("DAY {0}", currentLevel_);
    }
    InitCurrentLevel();
    InitShop();
    ToggleGameScene();
    SessionManager::instance()->LogGameStarted(currentLevel_);
}

// Picks a template position in rising priority: the stored position, a random one once all
// templates have been played, then the override. Only a position that was not overridden is
// repaired to 0; a bad override, an empty template list or a template without an object is logged
// and leaves no running level, which the other methods tolerate.
void LevelsManager::InitCurrentLevel() {
    const int templates = static_cast<int>(levelPrefabs.size());
    int index = engine::Preferences::getInt(TextResources::KEY_GAME_LEVEL_INDEX, 0);
    if (engine::Preferences::getInt(TextResources::KEY_FINISHED_ALL_LEVELS, 0) == 1) {
        index = engine::Random::range(startingRandomLevelIndex, templates);
    }
    if (overrideCurrentLevel >= 0) {
        index = overrideCurrentLevel;
    } else if ((index < 0 || index >= templates) && templates > 0) {
        // A stored position that fits no template would stop every later day too: start again from the
        // first template, as when nothing is stored.
        engine::Log::warning(
            fmt::format("Level not found at index: {0}; playing the level at index 0.", index));
        index = 0;
        engine::Preferences::setInt(TextResources::KEY_GAME_LEVEL_INDEX, index);
    }
    if (index < 0 || index >= templates || !levelPrefabs[index].obj) {
        engine::Log::error(fmt::format("Level not found at index: {0}", index));
        return;
    }
    const LevelModel& level = levelPrefabs[index];
    engine::GameObject& copy = engine::GameObject::instantiate(*level.obj, &transform());
    copy.transform().setLocalPosition(glm::vec3(0.0f));
    copy.transform().setLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    // The copy shares the template's pet list through the pointer, so shuffling it later reorders
    // the template's list as well. Its own pet position starts at 0.
    currentLevelModel = LevelModel{copy, level.petsToUse, copy.getComponent<LevelController>(), 0};
    // Stays hidden until the first switch to the grooming area, since the day opens in the shop.
    copy.setActive(false);
}

void LevelsManager::InitShop() {
    if (shopPrefab) {
        engine::GameObject& shop = shopPrefab->instantiate(&transform());
        currentShop = shop.getComponent<ShopController>();
        shop.transform().setLocalPosition(glm::vec3(0.0f));
    } else {
        engine::Log::error("The shop template is missing.");
    }
    // Runs even when the shop template is missing, because the requests depend on the level and
    // not on the shop.
    InitCurrentGroomRequests();
}

// The first days are scripted by template position: day 1 uses 0, day 2 uses 1 and 2, and the
// first day from 3 on uses 4, 3 and 0, each day with a single pet. Later days draw three random
// requests over a shuffled pet list. Missing templates are skipped, so a day can hold fewer
// requests than planned, or none.
void LevelsManager::InitCurrentGroomRequests() {
    currentGroomRequests.clear();
    if (currentLevelModel) {
        LevelModel& level = *currentLevelModel;
        if (currentLevel_ == 1) {
            const std::int32_t p = level.GetNextPet();
            AddDayRequests(p, {CopyRequestTemplate(p, 0)});
        } else if (currentLevel_ < 3) {
            const std::int32_t p = level.GetNextPet();
            AddDayRequests(p, {CopyRequestTemplate(p, 1), CopyRequestTemplate(p, 2)});
        } else if (engine::Preferences::getInt(TextResources::KEY_ONBOARDING_LEVELS, 0) == 0) {
            // The flag is stored when the requests are built and not when the day is completed, so
            // the scripted set of three is handed out once.
            engine::Preferences::setInt(TextResources::KEY_ONBOARDING_LEVELS, 1);
            const std::int32_t p = level.GetNextPet();
            AddDayRequests(p,
                           {CopyRequestTemplate(p, 4), CopyRequestTemplate(p, 3), CopyRequestTemplate(p, 0)});
        } else {
            level.ShufflePets();
            for (int draw = 0; draw < 3; ++draw) {
                const std::int32_t p = level.GetNextPet();
                if (const auto request = GetRandomRequestModel(p)) {
                    AddDayRequests(p, {copyOf(*request)});
                }
            }
        }
    }
    // Counted from the finished lists rather than from the number of draws, because skipped
    // templates must not leave the day waiting for customers that have no request.
    currentLevelTotalGroomRequests = 0;
    for (const PetGroomRequests& entry : currentGroomRequests) {
        currentLevelTotalGroomRequests += static_cast<std::int32_t>(entry.groomRequestModels.size());
    }
}

// Reads the pet's entry by position, not by searching for its id, so the template list must be
// ordered by pet id. A pet id of −1, from a level without pets, ends in the first check.
std::shared_ptr<GroomRequestModel> LevelsManager::CopyRequestTemplate(std::int32_t p, std::int32_t k) const {
    if (p < 0 || p >= static_cast<std::int32_t>(petGroomingRequests.size())) {
        logMissingRequests(p);
        return nullptr;
    }
    const auto& templates = petGroomingRequests[p].groomRequestModels;
    if (k >= static_cast<std::int32_t>(templates.size()) || !templates[k]) {
        logMissingRequests(p);
        return nullptr;
    }
    return copyOf(*templates[k]);
}

// Merging by pet changes the serving order: draws for pets 2, 5 and 2 give one entry for pet 2
// with two requests, followed by pet 5, so both requests of pet 2 are served first.
void LevelsManager::AddDayRequests(std::int32_t petID,
                                   const std::vector<std::shared_ptr<GroomRequestModel>>& requests) {
    std::vector<std::shared_ptr<GroomRequestModel>> found;
    // Drops the nulls left by missing templates; GetNextGroomRequest dereferences each stored
    // request without a check and relies on this.
    std::copy_if(requests.begin(), requests.end(), std::back_inserter(found),
                 [](const auto& request) { return request != nullptr; });
    if (found.empty()) {
        return;
    }
    const auto entry = std::find_if(currentGroomRequests.begin(), currentGroomRequests.end(),
                                    [petID](const PetGroomRequests& e) { return e.petID == petID; });
    if (entry == currentGroomRequests.end()) {
        currentGroomRequests.push_back(PetGroomRequests{petID, std::move(found)});
    } else {
        entry->groomRequestModels.insert(entry->groomRequestModels.end(), found.begin(), found.end());
    }
}

// Finds the pet by id, draws a template position and redraws while that pair has been used before.
// The result is the shared template itself, so the caller copies it before adding it to the day.
std::shared_ptr<GroomRequestModel> LevelsManager::GetRandomRequestModel(std::int32_t petID) {
    const auto entry = std::find_if(petGroomingRequests.begin(), petGroomingRequests.end(),
                                    [petID](const PetGroomRequests& e) { return e.petID == petID; });
    if (entry == petGroomingRequests.end() || entry->groomRequestModels.empty()) {
        logMissingRequests(petID);
        return nullptr;
    }
    const int count = static_cast<int>(entry->groomRequestModels.size());
    GroomRequestsForPet pair{petID, engine::Random::range(0, count)};
    const auto drawn = [this](const GroomRequestsForPet& p) {
        return std::find(currentGroomRequestIDs.begin(), currentGroomRequestIDs.end(), p) !=
               currentGroomRequestIDs.end();
    };
    // Ends after eleven redraws at the latest and keeps whatever pair it then holds, so a pet with
    // fewer templates than draws gets a repeat instead of an endless loop.
    for (int redraws = 0; drawn(pair);) {
        pair.groomingRequestID = engine::Random::range(0, count);
        if (++redraws == 11) {
            engine::Log::warning("Couldn't find a unique Groom Request! Do we have enough models?");
            break;
        }
    }
    currentGroomRequestIDs.push_back(pair);
    return entry->groomRequestModels[pair.groomingRequestID];
}

// Does not mark or remove anything: it returns the same request on each call until that request is
// completed.
std::shared_ptr<GroomRequestModel> LevelsManager::GetNextGroomRequest() const {
    for (const PetGroomRequests& entry : currentGroomRequests) {
        for (const auto& request : entry.groomRequestModels) {
            if (!request->isCompleted) {
                return request;
            }
        }
    }
    return nullptr;
}

void LevelsManager::SetCurrentNPC() {
    for (const engine::Ref<NPCController>& npc : nPCControllers) {
        if (npc) {
            npc->gameObject().setActive(false);
        }
    }
    const auto count = static_cast<std::int32_t>(nPCControllers.size());
    // Also covers an empty list, where the modulo below would divide by zero. The figure in use is
    // then left unchanged.
    if (currentNPCIndex < 0 || currentNPCIndex >= count) {
        return;
    }
    currentNPCController = nPCControllers[currentNPCIndex];
    // Wraps around: with three figures, index 2 is followed by 0.
    currentNPCIndex = (currentNPCIndex + 1) % count;
}

void LevelsManager::WalkNPCIn() {
    if (finishedCurrentLevel) {
        return;
    }
    // Counts the call before anything can fail. With two requests, the calls that see 0 and 1
    // bring customers in and the call that sees 2 ends the day.
    const std::int32_t c = currentLevelGroomRequestCounter++;
    if (c >= currentLevelTotalGroomRequests) {
        EndDay();
        return;
    }
    MenuManager::instance()->TogglePanel(PanelType::Shop, true);
    currentGroomingRequest = GetNextGroomRequest();
    if (!currentGroomingRequest) {
        engine::Log::error("Couldn't find next grooming request!");
        return;
    }
    const auto pet = PetsManager::instance()->SetCurrentPet(currentGroomingRequest->petID);
    if (!currentNPCController) {
        return;
    }
    if (pet && pet->petController) {
        pet->petController->AttachPetToNPC(*currentNPCController);
    }
    if (currentShop && currentShop->walkStartTr && currentShop->counterStandTr) {
        // Places the figure at the entrance while it may still be hidden, so it does not appear at
        // its old spot first.
        currentNPCController->transform().setPosition(currentShop->walkStartTr->position());
        currentNPCController->gameObject().setActive(true);
        currentNPCController->WalkToCounter(currentShop->counterStandTr->position(), currentGroomingRequest);
    }
}

// Reports the day under its own number before advancing it; from then on currentLevel() returns
// the next day's number. The finished flag makes later walk-ins and finished groomings do nothing.
void LevelsManager::EndDay() {
    GameManager::instance()->GameFinished();
    finishedCurrentLevel = true;
    const LevelController* level = RunningLevel();
    const float dayScore = level ? level->GetGroomingScore() : 0.0f;
    const float target =
        currentNPCController ? currentNPCController->minGroomTarget : NPCController::defaultMinGroomTarget;
    // The day counts as won only when the score is strictly above the target. The reported score
    // is truncated to tenths: 0.87 is sent as 8.
    SessionManager::instance()->LogGameEnded(currentLevel_, dayScore > target,
                                             static_cast<int>(dayScore * 10.0f));
    // Money still on its way to the counter belongs to this day's takings.
    if (MoneyBunchManager* bunches = engine::findObjectOfType<MoneyBunchManager>()) {
        bunches->BankAll();
    }
    // The day's progress and its money are one commit, so a crash leaves both from before the day or
    // both from after it.
    engine::Commit commit(engine::DataFolder::path());
    ++currentLevel_;
    engine::Preferences::setInt(TextResources::KEY_GAME_LEVEL, currentLevel_, commit);
    const std::int32_t j = engine::Preferences::getInt(TextResources::KEY_GAME_LEVEL_INDEX, 0) + 1;
    engine::Preferences::setInt(TextResources::KEY_GAME_LEVEL_INDEX, j, commit);
    // The position has moved past the last template: with five templates, finishing the one at
    // position 4 gives 5 and turns on the random choice for later days.
    if (j >= static_cast<std::int32_t>(levelPrefabs.size())) {
        engine::Preferences::setInt(TextResources::KEY_FINISHED_ALL_LEVELS, 1, commit);
    }
    DataManager::instance()->SaveWith(commit);
}

void LevelsManager::StartGroomingProcess() {
    if (!currentLevelModel || isTransitioningToGroomingProcess) {
        return;
    }
    // Blocks a second request during the half-second delay; two pending switches would flip the
    // view to the grooming area and straight back. ToggleGameScene clears it once the grooming
    // area is open.
    isTransitioningToGroomingProcess = true;
    MenuManager::instance()->DeactivateSpeachBubble();
    MenuManager::instance()->ShowTransitionOverlay();
    invoke(
        "ToggleGameScene", [this] { ToggleGameScene(); }, 0.5f);
}

// Flips the view and brings both scenes in line with it. Toward the shop it restores the customer
// and hands back a groomed pet; toward the grooming area it starts the game, sets up the pet's
// steps and hides the customer.
void LevelsManager::ToggleGameScene() {
    isInShopScene = !isInShopScene;
    if (currentShop) {
        currentShop->gameObject().setActive(isInShopScene);
    }
    if (currentLevelModel && currentLevelModel->obj) {
        currentLevelModel->obj->setActive(!isInShopScene);
    }
    const auto pet = PetsManager::instance()->currentPetModel;
    PetController* petController = pet ? pet->petController.get() : nullptr;
    if (isInShopScene) {
        if (!currentNPCController) {
            SetCurrentNPC();
        }
        if (currentNPCController && !currentNPCController->gameObject().activeSelf()) {
            currentNPCController->gameObject().setActive(true);
        }
        // The completed flag separates a return after grooming from the first opening of the shop,
        // when there is no request and no pet to hand back.
        if (currentGroomingRequest && currentGroomingRequest->isCompleted && petController &&
            currentNPCController) {
            petController->AttachPetToNPC(*currentNPCController);
        }
        // The grooming controls go as the camera pans back: the shop view shows during the pan.
        MenuManager::instance()->TogglePanel(PanelType::Shop, true);
        CameraController::instance()->TransitionCameraToPos(ScenePosType::Default);
        return;
    }
    GameManager::instance()->StartGame(true);
    if (LevelController* level = RunningLevel(); level && currentGroomingRequest) {
        level->SetupGroomingSteps(currentGroomingRequest->petID);
    }
    if (currentNPCController) {
        currentNPCController->gameObject().setActive(false);
    }
    if (petController) {
        petController->SetPetForGrooming();
    }
    isTransitioningToGroomingProcess = false;
}

void LevelsManager::FinishedAllGroomingSteps(float score) {
    if (finishedCurrentLevel) {
        return;
    }
    MenuManager::instance()->ShowTransitionOverlay();
    if (currentGroomingRequest) {
        // Must be set before the delayed switch runs, since the switch reads it to return the pet
        // to the customer, and the next walk-in uses it to pass over this request.
        currentGroomingRequest->isCompleted = true;
    }
    invoke(
        "ToggleGameScene", [this] { ToggleGameScene(); }, 0.5f);
    if (currentNPCController) {
        currentNPCController->SetPetGroomingScore(score);
    }
    if (GroomingTools* tools = GroomingTools::find()) {
        tools->ResetGroomingElements();
    }
    if (currentGroomingRequest) {
        SessionManager::instance()->LogGroomingFinishedEvent("finished_grooming", *currentGroomingRequest,
                                                             score);
    }
}

void LevelsManager::FinishedGroomingRequest() {
    // The next figure has to be chosen first, because WalkNPCIn attaches the pet to the current
    // figure and sends that one to the counter.
    SetCurrentNPC();
    WalkNPCIn();
}

void LevelsManager::MoveToNextGroomingProcess() {
    if (LevelController* level = RunningLevel()) {
        level->MoveToNextGroomingProcess();
    }
}

// Gives null both when no level was set up and when the level has no controller, so callers need
// one check for the two cases.
LevelController* LevelsManager::RunningLevel() const {
    return currentLevelModel ? currentLevelModel->levelController.get() : nullptr;
}

std::optional<MovementSplineModel>
LevelsManager::GetCurrentLevelsMovingSpline(GroomingElementType type) const {
    const LevelController* level = RunningLevel();
    return level ? level->GetMovementSpline(type) : std::nullopt;
}

float LevelsManager::GetProgressTargetForProcess(GroomingElementType type) const {
    const LevelController* level = RunningLevel();
    // The fallback of 5 applies only without a running level; a level that has no area part for
    // this type answers 0 instead.
    return level ? level->GetTargetProgress(type) : 5.0f;
}

engine::Ref<engine::Transform> LevelsManager::GetCurrentLevelGroomingPivot() const {
    const LevelController* level = RunningLevel();
    return level ? level->GetGroomingPivot() : nullptr;
}

glm::vec3 LevelsManager::GetCurrentShopsDoorPos() const {
    // A missing shop or door gives the world origin, which a caller cannot tell apart from a real
    // position there.
    return currentShop && currentShop->walkEndTr ? currentShop->walkEndTr->position() : glm::vec3(0.0f);
}

glm::vec3 LevelsManager::GetCurrentShopsPetCounterPos() const {
    return currentShop && currentShop->counterPetPosTr ? currentShop->counterPetPosTr->position()
                                                       : glm::vec3(0.0f);
}

void LevelsManager::TriggerWashingPet() {
    if (LevelController* level = RunningLevel()) {
        level->IsWashingPet();
    }
}

void LevelsManager::RotateShopsGroomingChair(bool right) {
    if (LevelController* level = RunningLevel()) {
        level->RotateGroomingChair(right);
    }
}
