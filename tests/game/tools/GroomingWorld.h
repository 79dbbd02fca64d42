/*
 * Builds a whole grooming day in code, so that tests of the tools can play it through simulated
 * pointer input. SetUp loads the main scene through buildScene, starts the game, picks pet 0 and
 * runs one frame; after that a test calls press, drag and release, which feed the input system and
 * step frames, and reads the outcome through tool, pet, level and activeEffects. The add functions
 * build prefabs, and effects, level, pet and tools are handed to their managers as inactive
 * templates. The lookups go through the managers' current or spawned objects, so they need SetUp
 * to have run.
 */
#pragma once

#include "PlumoGroomingTool/runtime/FurRenderer.h"
#include "engine/anim/Animator.h"
#include "engine/core/Prefab.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/paint/PaintCanvas.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Material.h"
#include "engine/render/Texture2D.h"
#include "engine/rope/HosePump.h"
#include "engine/spline/Spline.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "game/actors/PetController.h"
#include "game/actors/PetsManager.h"
#include "game/core/GameManager.h"
#include "game/core/GameWorld.h"
#include "game/core/TextResources.h"
#include "game/levels/LevelController.h"
#include "game/levels/LevelsManager.h"
#include "game/presentation/CameraController.h"
#include "game/presentation/EffectsManager.h"
#include "game/presentation/FXStinkyController.h"
#include "game/tools/ColorPickHolderController.h"
#include "game/tools/GroomingElementAnimator.h"
#include "game/tools/GroomingElementController.h"
#include "game/tools/PaintingManager.h"
#include "game/tools/ShaveController.h"

#include <algorithm>
#include <memory>
#include <vector>

/// The grooming area of a running day, headless at 64 frames and physics steps per second:
/// - a 1000 × 1000 screen with a user-interface blocker over the square [0, 100]² at the lower left and the
///   paint colour buttons at the upper right;
/// - the main camera at (0, 0, -3) looking along +z, with its effect anchor 1 unit in front;
/// - a level whose movement splines run straight from x = -5 to x = 5 (horizontal) and from y = 0 to
///   y = 2 (vertical) for the hose, the dryer and the brush, with 5-second steps;
/// - pet 0 (steps Wash, Dry, Scissors, Brush), current and active: its washing model's body is a sphere of
///   radius 0.5 at (3, 0.4, 0), away from where the tools start; its grooming model (fur with a white
///   512 × 512 mask) and its painting model (a 512 × 512 paint canvas) are quads over [-1, 1]² at z = 0,
///   facing the camera;
/// - the four tools, the effect pool, a two-colour paint bar, the menu; the game is `Started`.
class GroomingWorld : public GameWorld {
protected:
    // A power of two has an exact float value, so adding up steps does not drift: 64 steps make
    // exactly 1 second and a 5-second step is exactly 320 frames.
    static constexpr float kStep = 1.0f / 64.0f;
    // The middle of the screen. The camera sits at x = y = 0 and looks along +z, so a ray through
    // this pixel meets the quads at (0, 0, 0), which is uv (0.5, 0.5).
    static constexpr glm::vec2 kPetCentre{500.0f, 500.0f};
    // The middle of the blocker's square, 50 pixels from each of its edges.
    static constexpr glm::vec2 kOverUI{50.0f, 50.0f};
    // With its parents at the origin, the body's centre is 0.4 above the horizontal spline at y =
    // 0. A tool trigger of radius 0.1 moving on that line overlaps the body of radius 0.5 while
    // the centres are less than 0.6 apart, so from x of about 2.55 to 3.45.
    static constexpr glm::vec3 kBodyPosition{3.0f, 0.4f, 0.0f};
    static constexpr glm::vec4 kFirstColour{1.0f, 0.0f, 0.0f, 1.0f};
    static constexpr glm::vec4 kSecondColour{0.0f, 0.0f, 1.0f, 1.0f};

    GroomingWorld() : GameWorld(kStep) {
        engine::Time::setFixedDeltaTime(kStep);
        // The pixel constants above and the canvas reference resolution both count on this size,
        // so change them together.
        engine::Screen::setSize(1000, 1000);
    }
    // The screen size is global and outlives the fixture; without the reset the next test would
    // inherit it.
    ~GroomingWorld() override { engine::Screen::reset(); }

    void SetUp() override {
        // The managers used below are components that buildScene creates, so the scene has to load
        // before instance() is called on them.
        loadMainScene([this](engine::Scene&) { buildScene(); });
        GameManager::instance()->StartGame(false);
        PetsManager::instance()->SetCurrentPet(0);
        runFrames(1);
    }

    // --- pointer ---------------------------------------------------------------------------------------

    void press(glm::vec2 at) {
        // The position is kept so that drag moves on from here and release lifts the pointer where
        // it last was.
        pointer = at;
        engine::Input::pointerDown(at);
        runFrames(1);
    }
    void release() {
        engine::Input::pointerUp(pointer);
        runFrames(1);
    }
    /// Moves the held pointer by `perFrame` pixels in each of `frames` frames.
    void drag(glm::vec2 perFrame, int frames) {
        for (int i = 0; i < frames; ++i) {
            // The offset adds up over the frames: after a press at (500, 500), drag({10, 0}, 3)
            // sends 510, 520 and 530, with one frame run after each move.
            pointer += perFrame;
            engine::Input::pointerMove(pointer);
            runFrames(1);
        }
    }
    /// Runs frames while `condition` holds, at most `seconds` long.
    template <class F>
    void runWhile(F condition, float seconds = 10.0f) {
        // The condition is checked before each frame, so one that is false at the start runs no
        // frame. The default 10 seconds allow 640 frames. Reaching the limit ends the loop without
        // an error, so a test has to check afterwards that the awaited state came about.
        for (int i = 0; condition() && i < static_cast<int>(seconds / kStep); ++i) {
            runFrames(1);
        }
    }

    // --- the scene -------------------------------------------------------------------------------------

    GroomingElementAnimator& tool(GroomingElementType type) const {
        for (const auto& model : tools->spawnedGroomingElements) {
            if (model->groomingElementType == type) {
                return *model->groomingElementAnimator;
            }
        }
        // The function returns a reference and cannot report a missing tool with null, so it
        // throws instead.
        throw std::logic_error("no such tool");
    }
    // Looked up afresh on each call, so the result follows a change of the current pet; a
    // reference kept from before the change would still point at the earlier one.
    PetController& pet() const { return *PetsManager::instance()->currentPetModel->petController; }
    // The name has to match the child that addPets creates under the washing model.
    engine::Transform& body() const { return *pet().washingModel->transform().find("Body"); }
    LevelController& level() const { return *LevelsManager::instance()->currentLevelModel->levelController; }
    /// Instances of `type` in use.
    int activeEffects(EffectType type) const {
        // The lookup with at throws for a type that has no pool. Counting by activeInHierarchy
        // leaves out an effect that is switched on itself but sits under an inactive parent.
        const auto& pool = EffectsManager::instance()->spawnedEffects.at(type);
        return static_cast<int>(std::count_if(pool.begin(), pool.end(),
                                              [](const auto& e) { return e->obj->activeInHierarchy(); }));
    }
    bool phaseDoneShown() const { return menu->phaseDoneButton->gameObject().activeSelf(); }
    /// Hides the phase-done button as each step switch does, and lets its hiding run.
    void hidePhaseDone() {
        menu->TogglePhaseDoneButtonState(false);
        runSeconds(0.6f);
    }

    // These three references are assigned while buildScene runs, so they are not usable in a
    // derived constructor.
    engine::Ref<MenuManager> menu;
    engine::Ref<GroomingElementController> tools;
    engine::Ref<engine::Camera> camera;
    // Given to the brush in addTools and kept here so that a test can inspect the material the
    // brush received.
    std::shared_ptr<engine::Material> dripMaterial = std::make_shared<engine::Material>();
    // Empty until addPets creates it; it is the source mask of the grooming model's fur.
    std::shared_ptr<engine::Texture2D> shaveMask;
    engine::Sprite defaultIcon = sprite();
    engine::Sprite currentIcon = sprite();
    engine::Sprite completedIcon = sprite();
    // The last pointer position in pixels, shared by press, drag and release.
    glm::vec2 pointer{0.0f};

private:
    // Each call creates a new texture, so the three icons can be told apart by their texture
    // pointers although they have the same size.
    static engine::Sprite sprite() { return {std::make_shared<engine::Texture2D>(1, 1)}; }

    /// An inactive object built from `prefab`, to serve as a template.
    static engine::GameObject& templateOf(const std::shared_ptr<engine::Prefab>& prefab) {
        engine::GameObject& object = prefab->instantiate();
        object.setActive(false);
        return object;
    }

    static engine::Spline& straightSpline(engine::Transform& parent, glm::vec3 from, glm::vec3 to) {
        auto& spline = engine::GameObject::create("Spline", &parent).addComponent<engine::Spline>();
        // No handles are given by hand. With just two nodes and automatic handles the curve is the
        // straight segment between them, 10 units long for the horizontal splines and 2 for the
        // vertical ones.
        spline.setAutoHandles(true);
        spline.addNode({.position = from});
        spline.addNode({.position = to});
        return spline;
    }

    static engine::MeshCollider& quad(engine::GameObject& object) {
        // The scissors and the brush look for the pet through a mask of this layer, so a quad on
        // another layer would be missed.
        object.setLayer(TextResources::LAYER_PET);
        auto& collider = object.addComponent<engine::MeshCollider>();
        // Two triangles share the diagonal from lower left to upper right. The texture coordinates
        // run from 0 to 1 across the square, so a local point (x, y) has uv ((x + 1) / 2, (y + 1)
        // / 2): (0.5, -0.5) gives (0.75, 0.25), which is pixel (384, 128) of a 512 × 512 texture.
        collider.setTriangles(
            {{-1.0f, -1.0f, 0.0f}, {1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {-1.0f, 1.0f, 0.0f}},
            {0, 1, 2, 0, 2, 3}, {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}});
        return collider;
    }

    // The order matters in two places: addPainting needs the canvas as a parent, and addTools
    // hangs the progress bar and the stage images under the menu.
    void buildScene() {
        using engine::GameObject;
        camera = addMainCamera();
        camera->transform().setPosition({0.0f, 0.0f, -3.0f});
        auto& cameraController = camera->gameObject().addComponent<CameraController>();
        cameraController.frontFXTr = GameObject::create("FrontFX", &camera->transform()).transform();
        // Local to the camera: with the camera at z = -3 the anchor is at z = -2, between the
        // camera and the quads at z = 0.
        cameraController.frontFXTr->setLocalPosition({0.0f, 0.0f, 1.0f});
        menu = addMenu();
        GameObject::create("Game").addComponent<GameManager>();

        GameObject::create("Events").addComponent<engine::EventSystem>();
        auto& canvas = GameObject::create("Canvas").addComponent<engine::Canvas>();
        // Equal to the screen size, so one canvas unit is one pixel and the sizes below can be
        // read as pixels.
        canvas.referenceResolution = {1000.0f, 1000.0f};
        auto& blocker = GameObject::create("Blocker", &canvas.transform()).addComponent<engine::UIRect>();
        // Anchors and pivot in the lower left corner make the rectangle grow up and to the right
        // from the screen's origin.
        blocker.anchorMin = blocker.anchorMax = blocker.pivot = {0.0f, 0.0f};
        blocker.sizeDelta = {100.0f, 100.0f};
        blocker.gameObject().addComponent<engine::Image>();

        addEffects();
        addPainting(canvas.transform());
        addLevels();
        addPets();
        addTools();
    }

    void addEffects() {
        using engine::GameObject;
        auto& effects = GameObject::create("Effects").addComponent<EffectsManager>();
        const EffectType types[] = {EffectType::Confetti,      EffectType::CuttingHair,
                                    EffectType::WashingWater,  EffectType::WashingSoapBubbles,
                                    EffectType::HairDryerWind, EffectType::Stinky,
                                    EffectType::WaterSplashes, EffectType::GroomingStepCompleted};
        for (const EffectType type : types) {
            auto prefab = engine::Prefab::create("Effect", [type](GameObject& root) {
                // The stinky effect alone carries a controller of its own; the other types are
                // bare particle systems.
                if (type == EffectType::Stinky) {
                    root.addComponent<FXStinkyController>();
                }
                // At 64 frames per second this is 0.625 particles a frame, so several frames have
                // to run before a handful have been emitted.
                root.addComponent<engine::ParticleSystem>().emission.rateOverTime = 40.0f;
            });
            effects.effectModels.push_back({.effectType = type, .obj = templateOf(prefab)});
        }
    }

    void addPainting(engine::Transform& canvas) {
        using engine::GameObject;
        auto button = engine::Prefab::create("ColorButton", [](GameObject& root) {
            auto& rect = root.addComponent<engine::UIRect>();
            // Anchoring at the upper right keeps the colours clear of both kPetCentre and the
            // blocker, so a press there does not pick a colour by accident.
            rect.anchorMin = rect.anchorMax = rect.pivot = {1.0f, 1.0f};
            rect.sizeDelta = {50.0f, 50.0f};
            auto& picker = root.addComponent<ColorPickHolderController>();
            picker.colorFillImage = root.addComponent<engine::Image>();
            picker.selectedIndicator = GameObject::create("Selected", &root.transform());
        });
        GameObject& bar = GameObject::create("ColorBar", &canvas);
        auto& painting = GameObject::create("Painting").addComponent<PaintingManager>();
        painting.paintingColorModels = {{.colorName = "Red", .color = kFirstColour},
                                        {.colorName = "Blue", .color = kSecondColour}};
        painting.paintingColorsHolder = bar;
        // One button is enough for two colours: the manager uses this one for the first colour and
        // makes the rest from it, as PaintingManagerTest checks.
        painting.firstColorPrefab = button->instantiate(&bar.transform());
    }

    void addLevels() {
        using engine::GameObject;
        auto levelPrefab = engine::Prefab::create("Level", [](GameObject& root) {
            auto& level = root.addComponent<LevelController>();
            // The scissors have no entry here, since they do not travel along a spline. The other
            // three types each get their own pair of splines, horizontal first and vertical
            // second.
            for (const auto type :
                 {GroomingElementType::Wash, GroomingElementType::Dry, GroomingElementType::Brush}) {
                level.movementSplineModels.push_back(
                    {type, straightSpline(root.transform(), {-5.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f}),
                     straightSpline(root.transform(), {0.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f})});
            }
            // The cast relies on the four tool types having the values 0 to 3; a type with another
            // value would be left without an area, target and chair.
            for (int type = 0; type < 4; ++type) {
                level.groomingSceneModels.push_back(
                    {.groomingType = static_cast<GroomingElementType>(type),
                     .sceneHolder = GameObject::create("Area", &root.transform()),
                     .groomingProgressTarget = 5.0f,
                     .groomingChairTr = GameObject::create("Chair", &root.transform()).transform()});
            }
            level.rotatingDir = {0.0f, 2.0f, 0.0f};
        });
        auto& levels = GameObject::create("Levels").addComponent<LevelsManager>();
        LevelModel levelModel;
        levelModel.obj = templateOf(levelPrefab);
        // This id ties the parts of the scene together: the grooming request below and the pet in
        // addPets carry the same petID.
        levelModel.petsToUse->push_back(0);
        levels.levelPrefabs.push_back(levelModel);
        levels.petGroomingRequests.push_back(
            {0, {std::make_shared<GroomRequestModel>(GroomRequestModel{.groomName = "Bath", .petID = 0})}});
        levels.shopPrefab =
            engine::Prefab::create("Shop", [](GameObject& root) { root.addComponent<ShopController>(); });
    }

    void addPets() {
        using engine::GameObject;
        shaveMask = std::make_shared<engine::Texture2D>(512, 512);
        // White stands for unshaved fur and shaving stamps black, so a mask that starts fully
        // white has nothing cut yet.
        shaveMask->setPixels(std::vector<glm::vec4>(512 * 512, glm::vec4(1.0f)));
        // The capture copies the pointer, not the pixels, so the fur material starts from the very
        // texture in shaveMask. The shave controller then works on a copy of its own, and
        // shaveMask stays white.
        auto petPrefab = engine::Prefab::create("Dog", [mask = shaveMask](GameObject& root) {
            auto& pet = root.addComponent<PetController>();
            GameObject& washing = GameObject::create("Washing", &root.transform());
            GameObject& bodyObject = GameObject::create("Body", &washing.transform());
            bodyObject.setLayer(TextResources::LAYER_PET);
            bodyObject.transform().setLocalPosition(kBodyPosition);
            bodyObject.addComponent<engine::SphereCollider>().setRadius(0.5f);
            GameObject::create("DryingFur", &washing.transform())
                .addComponent<PlumoGroomingTool::FurRenderer>()
                .material = std::make_shared<engine::Material>(std::string(engine::Material::kFur));
            GameObject& grooming = GameObject::create("Grooming", &root.transform());
            auto& fur = grooming.addComponent<PlumoGroomingTool::FurRenderer>();
            fur.material = std::make_shared<engine::Material>(std::string(engine::Material::kFur));
            // Set before the shave controller is added, because on activation that controller
            // takes its copies from the renderer's material and main texture.
            fur.material->setMainTexture(mask);
            quad(grooming);
            pet.shaveController = grooming.addComponent<ShaveController>();
            GameObject& painting = GameObject::create("Painting", &root.transform());
            // This quad fills the same square as the grooming model's, so a ray at the pet's
            // centre can tell the two apart only while one of them is inactive.
            quad(painting);
            pet.paintCanvas = painting.addComponent<engine::PaintCanvas>();
            pet.washingModel = washing;
            pet.groomingModel = grooming;
            pet.paintingModel = painting;
            // Two separate textures, so that a test can tell by pointer which of them is in use.
            pet.dirtyTexture = std::make_shared<engine::Texture2D>(1, 1);
            pet.washedTexture = std::make_shared<engine::Texture2D>(1, 1);
        });
        auto& pets = GameObject::create("Pets").addComponent<PetsManager>();
        // The process list gives the order of the steps. Its four entries match the four stage
        // images in addTools, so a step added here needs an image there too.
        pets.petModels.push_back(
            {.petName = "Dog",
             .petID = 0,
             .obj = templateOf(petPrefab),
             .groomingProcesses = {GroomingElementType::Wash, GroomingElementType::Dry,
                                   GroomingElementType::Scissors, GroomingElementType::Brush}});
    }

    void addTools() {
        using engine::GameObject;
        // A layer mask has one bit per layer and is not the layer's number: layer 3, for example,
        // would give 8.
        const std::uint32_t petLayers = 1u << TextResources::LAYER_PET;
        auto hose = engine::Prefab::create("Hose", [](GameObject& root) {
            auto& pump = root.addComponent<engine::HosePump>();
            // The pump stays on the root while the animator, the jet and the trigger belong to
            // this child, so tool(Wash) returns a component of the nozzle.
            GameObject& nozzle = GameObject::create("Nozzle", &root.transform());
            nozzle.setLayer(TextResources::LAYER_GROMING_ELEMENT);
            auto& animator = nozzle.addComponent<GroomingElementAnimator>();
            animator.groomingElementType = GroomingElementType::Wash;
            animator.hosePumpController = pump;
            animator.vfxParentTr = GameObject::create("Jet", &nozzle.transform()).transform();
            auto& trigger = nozzle.addComponent<engine::SphereCollider>();
            // Contact with the pet's body begins when the two centres are closer than 0.1 + 0.5 =
            // 0.6.
            trigger.setRadius(0.1f);
            trigger.setIsTrigger(true);
        });
        auto dryer = engine::Prefab::create("Dryer", [](GameObject& root) {
            root.setLayer(TextResources::LAYER_GROMING_ELEMENT);
            auto& animator = root.addComponent<GroomingElementAnimator>();
            animator.groomingElementType = GroomingElementType::Dry;
            animator.vfxParentTr = GameObject::create("Wind", &root.transform()).transform();
            auto& trigger = root.addComponent<engine::SphereCollider>();
            trigger.setRadius(0.1f);
            trigger.setIsTrigger(true);
        });
        // The scissors and the brush have no trigger collider; they are given petLM to find the
        // pet with instead.
        auto scissors = engine::Prefab::create("Scissors", [petLayers](GameObject& root) {
            root.addComponent<engine::Animator>();
            auto& animator = root.addComponent<GroomingElementAnimator>();
            animator.groomingElementType = GroomingElementType::Scissors;
            animator.parameterName = "Cut";
            animator.petLM = petLayers;
        });
        auto brush = engine::Prefab::create("Brush", [petLayers, drip = dripMaterial](GameObject& root) {
            auto& animator = root.addComponent<GroomingElementAnimator>();
            animator.groomingElementType = GroomingElementType::Brush;
            animator.petLM = petLayers;
            animator.brushColorDripMat = drip;
            animator.vfxParentTr = GameObject::create("Tip", &root.transform()).transform();
        });
        auto& controller = GameObject::create("Tools").addComponent<GroomingElementController>();
        // A rotation that is not listed keeps the model's default, as for the dryer and the
        // scissors.
        controller.groomingElementModels = {
            {.groomingElementType = GroomingElementType::Wash,
             .obj = templateOf(hose),
             .initGroomingElementRot{0.0f, 90.0f, 0.0f}},
            {.groomingElementType = GroomingElementType::Dry, .obj = templateOf(dryer)},
            {.groomingElementType = GroomingElementType::Scissors, .obj = templateOf(scissors)},
            // Turned back square to the camera on its spline, so it can lie flat on the pet's quads.
            {.groomingElementType = GroomingElementType::Brush,
             .obj = templateOf(brush),
             .initGroomingElementRot{0.0f, -90.0f, 0.0f}},
        };
        controller.progressBar =
            GameObject::create("Progress", &menu->transform()).addComponent<engine::Slider>();
        // One image for each of the pet's four steps.
        for (int i = 0; i < 4; ++i) {
            controller.groomingUIStateModels.push_back(
                {GameObject::create("Stage", &menu->transform()).addComponent<engine::Image>()});
        }
        controller.defaultStateIcon = defaultIcon;
        controller.currentStateIcon = currentIcon;
        controller.completedStateIcon = completedIcon;
        tools = controller;
    }
};
