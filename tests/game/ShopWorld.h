#pragma once

#include "PlumoGroomingTool/runtime/FurRenderer.h"
#include "engine/anim/Animator.h"
#include "engine/core/Prefab.h"
#include "engine/paint/PaintCanvas.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Text.h"
#include "game/actors/NPCController.h"
#include "game/actors/PetController.h"
#include "game/actors/PetsManager.h"
#include "game/actors/SmellEffect.h"
#include "game/core/DataManager.h"
#include "game/core/GameManager.h"
#include "game/core/GameWorld.h"
#include "game/core/MoneyManager.h"
#include "game/levels/GroomingTools.h"
#include "game/levels/LevelController.h"
#include "game/levels/LevelsManager.h"
#include "game/presentation/AnimatedTextEffectController.h"
#include "game/presentation/CameraController.h"
#include "game/presentation/EffectsManager.h"
#include "game/presentation/MoneyBunchManager.h"
#include "game/presentation/MoneyDeckController.h"

#include <cstdint>
#include <fmt/format.h>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

/// Stands in for the grooming tool controller: records what the step sequence asks and reports a set
/// progress for every step.
class StandInTools : public engine::Component, public GroomingTools {
public:
    // Read at the moment a step asks for it, so a change applies to the steps that follow.
    // `serveCustomer` sets it before it ends the first step.
    float progress = 1.0f;
    // Kept in call order and never cleared here, not even by a reset, so it holds the whole
    // sequence across customers in one scene.
    std::vector<GroomingElementType> toggled;
    int finished = 0;
    int resets = 0;

    void ToggleGroomingElement(GroomingElementType nextType) override { toggled.push_back(nextType); }
    void FinishGrooming() override { ++finished; }
    float GetLastElementGroomingProgress() override { return progress; }
    // Counts the call and nothing more: `progress` and `toggled` keep their values.
    void ResetGroomingElements() override { ++resets; }
};

/// A smell effect that records the washing progress it is given.
class SmellRecorder : public engine::Component, public SmellEffect {
public:
    // Values in order of arrival, stored exactly as given, so a progress above 1 stays visible to
    // the test. Nothing here empties the list when the effect is reused.
    std::vector<float> received;
    void UpdateFX(float t) override { received.push_back(t); }
};

/// What the test shop's main scene holds; tests change it before `openDay`.
struct ShopSettings {
    /// Level templates, each bringing these pets in this order.
    int levelTemplates = 4;
    // These ids are positions in `petSteps`, because `addPets` numbers the pets by their place in
    // that list. Each level template receives its own copy of the list.
    std::vector<std::int32_t> petsToUse{0, 1};
    /// Request templates per pet (position = pet id), named "pet P request K".
    std::vector<int> requestTemplates{5, 5};
    /// Grooming steps per pet; pet 0 has fur, pet 1 has none.
    std::vector<std::vector<GroomingElementType>> petSteps{
        {GroomingElementType::Wash, GroomingElementType::Dry, GroomingElementType::Scissors},
        {GroomingElementType::Wash, GroomingElementType::Brush}};
    /// Customer figures, named "Customer 1", "Customer 2", ...
    int customers = 2;
    // Both bounds are copied to every customer when the scene is built. Setting them equal takes
    // the spread out of the payment: 30 and 30 on day 5 always give an amount of 150, while 20 and
    // 40 give anything from 100 to 200.
    float minMoney = 20.0f;
    float maxMoney = 40.0f;
    int overrideCurrentLevel = -1;
};

/// A game world whose main scene is a small shop: the managers, a camera with its scene positions, the
/// panels, level templates with a grooming area per step, pets with and without fur, customer figures,
/// a money deck template over a floor and the effects the day requests. `openDay` boots the game into it.
class ShopWorld : public GameWorld {
protected:
    // Game seconds per frame, so 50 frames make one second. Timed checks can't be finer than this
    // step.
    static constexpr float kStep = 0.02f;

    ShopWorld() : GameWorld(kStep) {}

    /// Boots the game into the main scene the first time and reloads it later (as the next-day button
    /// does); then the day's first customer comes in.
    void openDay() {
        // The builder reads `shop` when the scene is loaded, so settings changed between two calls
        // take effect in the later day. It captures this fixture, which therefore has to outlive
        // the loading.
        loadMainScene([this](engine::Scene&) { buildMainScene(); });
        letFirstCustomerIn();
    }

    // Looked up on each call instead of being stored, because a reload builds a new manager and a
    // kept reference would point into the old scene.
    static LevelsManager& levels() { return *LevelsManager::instance(); }
    static StandInTools& tools() { return *engine::findObjectOfType<StandInTools>(); }
    static LevelController& level() { return *levels().currentLevelModel->levelController; }
    // Searches the spawned pets by id and not by position. An unknown id throws, which fails the
    // test at once instead of handing back a null reference.
    static PetController& pet(int petID) {
        for (const auto& model : PetsManager::instance()->spawnedPetModels) {
            if (model->petID == petID) {
                return *model->petController;
            }
        }
        throw std::out_of_range("no such pet");
    }

    /// Runs frames until `done` holds, at most `seconds` of game time; true when it held.
    bool runUntil(const std::function<bool()>& done, float seconds = 30.0f) {
        // The condition is tested before the first frame, so one that already holds costs no game
        // time. With 0.02 seconds per frame, a limit of 0.6 gives up after about 30 frames and the
        // default of 30 after about 1500. Whatever starts the awaited change must therefore have
        // made the condition false before this is called.
        for (int frame = 0; !done(); ++frame) {
            if (frame * kStep > seconds) {
                return false;
            }
            runFrames(1);
        }
        return true;
    }

    /// The day's requests in serving order, by name.
    static std::vector<std::string> dayRequests() {
        // Flattens the per-pet groups: groups in their listed order, and within each group its
        // requests in order.
        std::vector<std::string> names;
        for (const PetGroomRequests& entry : levels().currentGroomRequests) {
            for (const auto& request : entry.groomRequestModels) {
                names.push_back(request->groomName);
            }
        }
        return names;
    }

    /// True when the speech bubble shows the current request's target picture.
    static bool requestShown() {
        // The textures are compared by identity. That tells requests apart because `addLevels`
        // gives each request template a texture object of its own; a shared picture would make the
        // next customer's request look shown too early.
        return MenuManager::instance()->bubbleGoalImage->sprite.texture ==
               levels().currentGroomingRequest->groomTargetSprite.texture;
    }
    /// Waits until the current customer shows its request, then opens the grooming area.
    void startGrooming() {
        // A failed ASSERT leaves just this function, and the calling test carries on. The order
        // matters: the grooming is started after the customer has reached the counter and the
        // bubble has been filled.
        ASSERT_TRUE(runUntil(requestShown)) << "the request is shown";
        levels().StartGroomingProcess();
        ASSERT_TRUE(runUntil([] { return !levels().isInShopScene; })) << "the grooming area opens";
    }
    /// Ends the current step with the step-done button and waits until the next step is set up.
    void finishStep() {
        // The wait depends on this call raising the switching flag itself. If the flag went up a
        // frame later, `runUntil` would see it down and return before the step had changed.
        levels().MoveToNextGroomingProcess();
        ASSERT_TRUE(runUntil([] { return !level().isSwitchingGroomingStep; }));
    }
    /// Grooms the current customer's pet with every step at `progress` and waits until the customer has
    /// left. Returns the customer's name.
    std::string serveCustomer(float progress) {
        // Name and request are taken now, since the levels manager's current entries move on to
        // the next customer once this one has left.
        const std::string customer = levels().currentNPCController->name();
        const auto request = levels().currentGroomingRequest;
        startGrooming();
        // Set before any step ends, so every step of this customer reports the same progress.
        tools().progress = progress;
        // The number of steps depends on the pet, three for pet 0 and two for pet 1 by default, so
        // the loop asks the request itself whether it is done.
        while (!request->isCompleted) {
            finishStep();
        }
        // Two signs of leaving are needed: normally the current request changes, but after the
        // last customer no new one follows and the day is marked finished instead. EXPECT is used
        // because ASSERT can't be used in a function that returns a value.
        EXPECT_TRUE(runUntil([&] {
            return levels().finishedCurrentLevel || levels().currentGroomingRequest != request;
        })) << "the customer leaves";
        return customer;
    }
    /// Serves customers until the day ends; returns their names in order.
    std::vector<std::string> playDay(float progress) {
        std::vector<std::string> served;
        // The cap of ten customers ends the loop even if the day is never marked finished, so a
        // broken day shows up as a list that is too long.
        while (!levels().finishedCurrentLevel && served.size() < 10) {
            served.push_back(serveCustomer(progress));
        }
        return served;
    }

    /// The events recorded by the analytics client.
    std::vector<nlohmann::ordered_json> events() const {
        // The file holds one JSON object per line, and the ordered type keeps the keys as they
        // were written. When there is no file the stream reads nothing and the result is empty; a
        // malformed line throws.
        std::vector<nlohmann::ordered_json> out;
        std::ifstream in(engine::Analytics::file());
        for (std::string line; std::getline(in, line);) {
            out.push_back(nlohmann::ordered_json::parse(line));
        }
        return out;
    }

    // Consulted during scene building, so a change made while a day is running has no effect on
    // objects that already exist.
    ShopSettings shop;

private:
    using GameObject = engine::GameObject;
    using Transform = engine::Transform;

    /// A template object built by `builder`, kept inactive in the scene.
    static engine::Ref<GameObject> templateOf(const std::string& name,
                                              std::function<void(GameObject&)> builder) {
        // The builder hangs components and children on the root it is given. The object is
        // switched off once that tree is complete, so the template itself takes no part in the
        // scene.
        GameObject& object = engine::Prefab::create(name, std::move(builder))->instantiate();
        object.setActive(false);
        return object;
    }
    static Transform& child(GameObject& parent, const std::string& name,
                            const glm::vec3& localPosition = {}) {
        // Parented on creation and positioned afterwards, so the position is relative to the
        // parent. The new transform is returned, from which callers take either the transform
        // itself or its object.
        Transform& t = GameObject::create(name, &parent.transform()).transform();
        t.setLocalPosition(localPosition);
        return t;
    }
    // A new object on every call. Tests recognise pictures and pet looks by texture identity, so
    // two uses must never share one.
    static std::shared_ptr<engine::Texture2D> texture() { return std::make_shared<engine::Texture2D>(1, 1); }

    /// The game manager brings in the first customer before its first frame; until it does, this does.
    static void letFirstCustomerIn() {
        // Without this check a customer the game manager has already brought in would be followed
        // by a second one, and the day's first request would be skipped.
        if (levels().currentLevelGroomRequestCounter == 0) {
            levels().WalkNPCIn();
        }
    }

    // Creates the scene objects in one pass from `shop`, with no frames run in between. The levels
    // are added after the pets, effects and money decks they work with.
    void buildMainScene() {
        SessionManager::instance()->shouldUseSDK = true;
        engine::Camera& camera = addMainCamera();
        CameraController& cameraController = camera.gameObject().addComponent<CameraController>();
        cameraController.cameraTransitionSpeed = 10.0f;
        // One camera position for each scene type from 0 to 4, stepping back along z: type 0
        // stands at z = -6 and type 4 at z = -10, each pitched down by 10 degrees. The camera
        // starts at the place of type 0.
        for (int type = 0; type <= 4; ++type) {
            cameraController.cameraScenePositions.push_back(
                {static_cast<ScenePosType>(type), {0.0f, 2.0f, -6.0f - type}, {10.0f, 0.0f, 0.0f}});
        }
        camera.transform().setPosition({0.0f, 2.0f, -6.0f});
        MenuManager& menu = addMenu();
        menu.emojiExpressionHolder->setActive(false);
        // Each face picture has its own texture, so a test can tell which of the two the menu
        // shows.
        menu.happyEmoji = {texture()};
        menu.angryEmoji = {texture()};
        GameObject::create("Game").addComponent<GameManager>();
        GameObject::create("Tools").addComponent<StandInTools>();
        GameObject& floor = GameObject::create("Floor");
        floor.transform().setPosition({0.0f, -0.5f, 0.0f});
        // The box is 1 high and centred at y = -0.5, which puts its top at y = 0, level with the
        // place where customers stand. Falling money decks land on it.
        floor.addComponent<engine::BoxCollider>().setSize({40.0f, 1.0f, 40.0f});

        GameObject::create("Data").addComponent<DataManager>();
        MoneyManager& money = GameObject::create("Money").addComponent<MoneyManager>();
        money.cashImg = child(money.gameObject(), "Cash").gameObject();
        money.cashImg->addComponent<engine::Animator>();
        addEffects();
        addMoneyDecks();
        addPets();
        addLevels();
    }

    static void addEffects() {
        EffectsManager& effects = GameObject::create("Effects").addComponent<EffectsManager>();
        auto plain = [](GameObject&) {};
        // Each type a day spawns needs an entry with a template. The smell carries a recorder so
        // tests can read the progress it was given, the earnings text has a label child for its
        // controller, and the splashes and cash are bare objects that can merely be counted as
        // active or not.
        effects.effectModels = {
            {EffectType::Stinky,
             templateOf("Stinky", [](GameObject& root) { root.addComponent<SmellRecorder>(); }),
             {},
             {}},
            {EffectType::WaterSplashes, templateOf("Splashes", plain), {}, {}},
            {EffectType::CashSpawn, templateOf("Cash", plain), {}, {}},
            {EffectType::CoinsEarnedText,
             templateOf("Coins text",
                        [](GameObject& root) {
                            root.addComponent<AnimatedTextEffectController>();
                            GameObject::create("Label", &root.transform()).addComponent<engine::Text>();
                        }),
             {},
             {}},
        };
    }

    static void addMoneyDecks() {
        // Four decks exist at the start, fewer than the 15 that an amount of 150 is paid with, so
        // larger payments go past the initial supply. Each deck has a body and a box, which let it
        // fall and come to rest on the floor.
        MoneyBunchManager& bunch = GameObject::create("Money decks").addComponent<MoneyBunchManager>();
        bunch.initialSpawnAmount = 4;
        bunch.moneyDeckPrefab = engine::Prefab::create("Money deck", [](GameObject& root) {
            root.addComponent<engine::Rigidbody>();
            root.addComponent<engine::BoxCollider>().setSize({0.3f, 0.05f, 0.15f});
            MoneyDeckController& deck = root.addComponent<MoneyDeckController>();
            deck.animationSpeed = 40.0f;
            deck.rotationDir = {0.0f, 1.0f, 0.0f};
            deck.targetScale = glm::vec3(0.2f);
        });
    }

    void addPets() {
        PetsManager& pets = GameObject::create("Pets").addComponent<PetsManager>();
        // The position in `petSteps` becomes the pet's id, and the entry becomes its step list.
        // Only id 0 gets fur, so the default pair covers both kinds of pet.
        for (int id = 0; id < static_cast<int>(shop.petSteps.size()); ++id) {
            const bool fur = id == 0;
            // `fur` is captured by value because the builder is stored in a prefab and may not
            // refer to a variable of this loop round.
            auto builder = [fur](GameObject& root) {
                PetController& pet = root.addComponent<PetController>();
                // Two distinct textures, since the tests see the change from dirty to washed by
                // comparing them.
                pet.dirtyTexture = texture();
                pet.washedTexture = texture();
                GameObject& washing = child(root, "Washing").gameObject();
                washing.addComponent<engine::Animator>();
                pet.washingModel = washing;
                // A furred pet carries two fur renderers below the washing model, one on a child
                // of its own and one on the body. Each has a separate material, so a texture set
                // for one stage does not show up in the other.
                if (fur) {
                    child(washing, "Drying fur")
                        .gameObject()
                        .addComponent<PlumoGroomingTool::FurRenderer>()
                        .material = std::make_shared<engine::Material>(std::string(engine::Material::kFur));
                }
                GameObject& body = child(washing, "Body").gameObject();
                body.addComponent<engine::SkinnedMeshRenderer>().setSharedMaterial(
                    std::make_shared<engine::Material>());
                if (fur) {
                    body.addComponent<PlumoGroomingTool::FurRenderer>().material =
                        std::make_shared<engine::Material>(std::string(engine::Material::kFur));
                    // Only furred pets have a grooming model. For the others the field stays
                    // empty, and switching to shaving leaves the washing model in view.
                    GameObject& grooming = child(root, "Grooming").gameObject();
                    grooming.addComponent<engine::Animator>();
                    pet.groomingModel = grooming;
                }
                GameObject& painting = child(root, "Painting").gameObject();
                painting.addComponent<engine::Animator>();
                GameObject& canvas = child(painting, "Canvas").gameObject();
                canvas.addComponent<engine::MeshRenderer>().setSharedMaterial(
                    std::make_shared<engine::Material>());
                // Eight by eight pixels keep the canvas small and still give it a clear middle: a
                // stroke at (0.5, 0.5) covers pixel (4, 4), which the paint test samples.
                canvas.addComponent<engine::PaintCanvas>().textureSize = {8, 8};
                pet.paintingModel = painting;
                // One splash is spawned per point, so each shake of the pet adds two active
                // splashes.
                pet.waterSplashingPoints = {child(root, "Splash left", {-0.3f, 0.5f, 0.0f}),
                                            child(root, "Splash right", {0.3f, 0.5f, 0.0f})};
            };
            pets.petModels.push_back({fur ? "Poodle" : "Pug",
                                      id,
                                      templateOf(fmt::format("Pet {}", id), builder),
                                      {},
                                      shop.petSteps[id]});
        }
    }

    void addLevels() {
        LevelsManager& levelsManager = GameObject::create("Levels").addComponent<LevelsManager>();
        levelsManager.overrideCurrentLevel = shop.overrideCurrentLevel;
        levelsManager.currentLevelTMP =
            child(levelsManager.gameObject(), "Day").gameObject().addComponent<engine::Text>();
        levelsManager.shopPrefab = engine::Prefab::create("Shop", [](GameObject& root) {
            // The customer's path runs along x: in at -3, to the counter stand at 0, out at 3. The
            // counter for the pet lies at z = 1, on the far side of the customer as seen from the
            // camera.
            ShopController& shopController = root.addComponent<ShopController>();
            shopController.walkStartTr = child(root, "Walk start", {-3.0f, 0.0f, 0.0f});
            shopController.counterStandTr = child(root, "Counter stand", {0.0f, 0.0f, 0.0f});
            shopController.counterPetPosTr = child(root, "Counter", {0.0f, 1.0f, 1.0f});
            shopController.walkEndTr = child(root, "Door", {3.0f, 0.0f, 0.0f});
        });
        // Templates are alike apart from their names, and each gets its own shared list of pet
        // ids, so changing the list of one leaves the others alone.
        for (int i = 0; i < shop.levelTemplates; ++i) {
            const auto level = templateOf(fmt::format("Level {}", i), [](GameObject& root) {
                LevelController& controller = root.addComponent<LevelController>();
                controller.rotatingDir = {0.0f, 2.0f, 0.0f};
                // The puddle starts at y = -0.2, equal to the minimum height set below, and has
                // 0.3 to rise before it reaches the maximum of 0.1.
                controller.washingPuddleTr = child(root, "Puddle", {0.5f, -0.2f, 0.25f});
                controller.minPuddleYPos = -0.2f;
                controller.maxPuddleYPos = 0.1f;
                // One area per step type from 0 to 3, each with a chair inside it. The areas are
                // children of the level root and so appear and vanish with the level.
                for (int type = 0; type < 4; ++type) {
                    GameObject& area = child(root, fmt::format("Area {}", type)).gameObject();
                    controller.groomingSceneModels.push_back(
                        {static_cast<GroomingElementType>(type), area, 2.0f + type, child(area, "Chair")});
                }
                controller.movementSplineModels.push_back(
                    {GroomingElementType::Wash,
                     child(root, "Wash path").gameObject().addComponent<engine::Spline>(),
                     child(root, "Wash height").gameObject().addComponent<engine::Spline>()});
            });
            levelsManager.levelPrefabs.push_back(
                {level, std::make_shared<std::vector<std::int32_t>>(shop.petsToUse)});
        }
        // Position `p` is the pet id of the whole group and is repeated in each of its requests.
        // With the defaults, pet 1 gets "pet 1 request 0" to "pet 1 request 4".
        for (int p = 0; p < static_cast<int>(shop.requestTemplates.size()); ++p) {
            PetGroomRequests requests{p, {}};
            for (int k = 0; k < shop.requestTemplates[p]; ++k) {
                requests.groomRequestModels.push_back(std::make_shared<GroomRequestModel>(
                    GroomRequestModel{fmt::format("pet {} request {}", p, k), p, {texture()}, false}));
            }
            levelsManager.petGroomingRequests.push_back(std::move(requests));
        }
        // Customers are registered in this order, so index 0 is "Customer 1", the first to come
        // in.
        for (int i = 0; i < shop.customers; ++i) {
            GameObject& figure = GameObject::create(fmt::format("Customer {}", i + 1));
            NPCController& npc = figure.addComponent<NPCController>();
            npc.walkSpeed = 6.0f;
            npc.minMoney = shop.minMoney;
            npc.maxMoney = shop.maxMoney;
            child(figure, "Body").gameObject().addComponent<engine::Animator>();
            npc.petAttachmentPivot = child(figure, "Arms", {0.0f, 1.0f, 0.3f});
            auto face = std::make_shared<engine::Mesh>("Face");
            // One vertex is enough for the face, with one offset per blend shape. "Happy" is added
            // first and takes index 0, "Angry" takes index 1, and a weight of 100 shows the
            // expression in full.
            face->setVertices({{0.0f, 0.0f, 0.0f}});
            face->addBlendShapeFrame("Happy", 100.0f, {{0.0f, 0.1f, 0.0f}});
            face->addBlendShapeFrame("Angry", 100.0f, {{0.0f, -0.1f, 0.0f}});
            engine::SkinnedMeshRenderer& faceRenderer =
                child(figure, "Face").gameObject().addComponent<engine::SkinnedMeshRenderer>();
            faceRenderer.setSharedMesh(face);
            npc.characterFaceSkinnedMesh = faceRenderer;
            levelsManager.nPCControllers.push_back(npc);
        }
    }
};
