/*
 * Runs an interactive or scripted fur grooming session on a model and saves the result.
 * GroomEditor::run() checks the output paths, reads the replay, loads the model and any existing
 * fur, then builds a scene around one EditorController and runs the application until it ends. Per
 * frame, the controller plays replay events, performs a requested save, feeds ImGui, draws the
 * panels, applies keys and brush strokes and places the camera, in that order. Panels, brush and
 * undo history share one groom container and one set of painter properties, so a change in one
 * shows in the others. Strokes and floods take an undo snapshot before they edit, and copy the
 * buffers back afterwards.
 */
#include "GroomEditor.h"

#include "PlumoGroomingTool/authoring/AddStrandsSequence.h"
#include "PlumoGroomingTool/authoring/FurCreator.h"
#include "PlumoGroomingTool/authoring/FurCreatorExtensions.h"
#include "PlumoGroomingTool/authoring/PaintType.h"
#include "PlumoGroomingTool/authoring/PainterUtils.h"
#include "PlumoGroomingTool/authoring/PlacementDefaults.h"
#include "PlumoGroomingTool/authoring/SceneDisk.h"
#include "PlumoGroomingTool/runtime/AssetBinding.h"
#include "PlumoGroomingTool/runtime/FurContainer.h"
#include "PlumoGroomingTool/runtime/FurRenderer.h"
#include "PlumoGroomingTool/runtime/MeshBaker.h"
#include "apps/CommandLine.h"
#include "engine/assets/GltfLoader.h"
#include "engine/assets/JsonLimits.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/math/Geometry.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/render/gl/Light.h"
#include "engine/render/gl/RenderSystem.h"
#include "engine/storage/AtomicFile.h"

#include <SDL.h>
#include <algorithm>
#include <array>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <cmath>
#include <fmt/format.h>
#include <fstream>
#include <functional>
#include <imgui.h>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace {

using namespace PlumoGroomingTool;

// Frame limit for a headless run that names none: with no window to close, the run would otherwise
// need a replayed quit to end.
constexpr int kHeadlessDefaultFrames = 600;

/// Why `e` is not a replay event the editor can play, or an empty string: an object with an integer
/// "frame", whose screen points are lists of two numbers and whose other values have the types they are
/// read as.
std::string replayEventFault(const nlohmann::json& e) {
    // Checked first because the key lookups below, and the value() calls made when the event is
    // played, need an object.
    if (!e.is_object()) {
        return "is not an object like {\"frame\": 10, \"down\": [320, 240]}";
    }
    // Integers alone pass, so 10 is accepted and 10.0 is refused, as the frame becomes the key by
    // which the event is looked up.
    if (!e.contains("frame") || !e["frame"].is_number_integer()) {
        return "has no whole-number \"frame\"";
    }
    // The contains() test has to come before the lookup, since reading a missing key of a const
    // json object is undefined. The key orbit_up is left out because playback tests its presence
    // and does not read its value.
    for (const char* key : {"orbit_down", "orbit_move", "down", "move", "up"}) {
        if (e.contains(key)) {
            const nlohmann::json& point = e[key];
            if (!point.is_array() || point.size() != 2 || !point[0].is_number() || !point[1].is_number()) {
                return fmt::format("has \"{}\": {}, not a screen point of two numbers like [320, 240]", key,
                                   point.dump());
            }
        }
    }
    // Takes the type test as a pointer to a json member function, so one lambda serves numbers,
    // booleans and strings. An absent key is no fault. For example, a wheel given as the string
    // "3" yields: has "wheel": "3", not a number.
    const auto typeFault = [&e](std::initializer_list<const char*> keys, bool (nlohmann::json::*is)() const,
                                const char* what) -> std::string {
        for (const char* key : keys) {
            if (e.contains(key) && !(e[key].*is)()) {
                return fmt::format("has \"{}\": {}, not {}", key, e[key].dump(), what);
            }
        }
        return {};
    };
    // The three results are built before the loop starts, and the first that is not empty is
    // returned, so an event with several faults reports one. Playback relies on these types:
    // value() throws when a stored value cannot convert to the type of its default.
    for (const std::string& fault :
         {typeFault({"wheel", "radius", "intensity"}, &nlohmann::json::is_number, "a number"),
          typeFault({"preview", "save", "quit"}, &nlohmann::json::is_boolean, "true or false"),
          typeFault({"brush", "key", "screenshot"}, &nlohmann::json::is_string, "a string")}) {
        if (!fault.empty()) {
            return fault;
        }
    }
    return {};
}

/// The nearest triangle of `mesh` that `ray` (in the mesh's space) passes through, and the distance along
/// the ray to it.
std::optional<std::pair<int, float>> nearestTriangleHit(const engine::Mesh& mesh, const engine::Ray& ray) {
    // A flat list with three vertex indices per triangle. The loop condition t + 2 < size drops an
    // incomplete group at the end.
    const std::vector<int> indices = mesh.triangles();
    const auto& vertices = mesh.vertices();
    std::optional<std::pair<int, float>> nearest;
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        const std::array<int, 3> corner = {indices[t], indices[t + 1], indices[t + 2]};
        // A triangle that names a vertex outside the mesh is skipped, so the lookups below stay in
        // range and the remaining triangles can still be hit.
        if (std::any_of(corner.begin(), corner.end(),
                        [&](int i) { return i < 0 || static_cast<std::size_t>(i) >= vertices.size(); })) {
            continue;
        }
        const glm::vec3 a = vertices[static_cast<std::size_t>(corner[0])];
        const glm::vec3 ab = vertices[static_cast<std::size_t>(corner[1])] - a;
        const glm::vec3 ac = vertices[static_cast<std::size_t>(corner[2])] - a;
        // Möller–Trumbore intersection: u and v are the hit's weights toward the second and third
        // corner. With corners (0,0,0), (1,0,0), (0,1,0) and a ray from (0.25,0.25,1) along
        // (0,0,-1), p is (1,0,0), the determinant 1, q (0,1,-0.25), so u = 0.25, v = 0.25 and the
        // distance is 1.
        const glm::vec3 p = glm::cross(ray.direction, ac);
        const float determinant = glm::dot(ab, p);
        // Near zero, the ray runs parallel to the triangle's plane or the triangle has no area,
        // and the divisions below would blow up. The sign is not tested, so a triangle can be hit
        // from either side.
        if (std::abs(determinant) < 1e-12f) {
            continue;
        }
        const glm::vec3 toOrigin = ray.origin - a;
        const float u = glm::dot(toOrigin, p) / determinant;
        const glm::vec3 q = glm::cross(toOrigin, ab);
        const float v = glm::dot(ray.direction, q) / determinant;
        // Measured in lengths of ray.direction, which need not be normalised: origin + direction *
        // distance gives the hit point either way.
        const float distance = glm::dot(ac, q) / determinant;
        // Outside the triangle when a weight is negative or the two add up to more than 1; a
        // distance of zero or less lies at or behind the ray's origin.
        if (u < 0.0f || v < 0.0f || u + v > 1.0f || distance <= 0.0f) {
            continue;
        }
        // The strict comparison keeps the first triangle found when two lie equally far, for
        // example along a shared edge. The stored number counts triangles, not indices: t = 6 is
        // triangle 2.
        if (!nearest || distance < nearest->second) {
            nearest = std::pair{static_cast<int>(t / 3), distance};
        }
    }
    return nearest;
}

/// The editor's per-frame logic: orbit camera (arrow keys, or dragging with the right or middle button and
/// the wheel), brush strokes from the primary pointer, strand previews, undo and redo, the panels, saving,
/// and replayed input.
class EditorController : public engine::Component {
public:
    // The creator, camera and disk are borrowed, not owned. run() sets them before the first
    // frame, and update() uses the creator and camera without a null check.
    FurCreator* creator = nullptr;
    engine::Camera* camera = nullptr;
    SceneDisk* disk = nullptr;
    // Centre and radius of the model's bounds in world space. The camera distance and the range of
    // the brush size slider follow the radius.
    glm::vec3 center{0.0f};
    float radius = 1.0f;
    // Orbit angles in degrees. Yaw 0 and pitch 0 put the camera on the +z side of the centre; a
    // positive pitch raises it.
    float yaw = 0.0f;
    float pitch = 20.0f;
    /// Camera distance as a multiple of the standard one (wheel steps zoom by 10 % each).
    float zoom = 1.0f;
    /// The model's measures: the layer sliders' ranges follow its size.
    PlacementDefaults measures;
    /// While set, a click on the model adds one preview strand there instead of painting.
    bool previewing = false;
    std::filesystem::path furPath;
    // Replay events keyed by the frame they play in. Events with the same frame keep their order
    // from the file, as a multimap inserts equal keys after those already there.
    std::multimap<int, nlohmann::json> replay;
    bool windowed = false;
    // Becomes 1 when a save fails and is not reset by a later good one; run() merges it into the
    // exit status.
    int status = 0;
    // The latest message, shown at the bottom of the Brush panel.
    std::string notice;

    void update() override {
        // Comes before feedImGui() so that pointer events injected by the replay are in the
        // engine's input before the panels read it.
        handleReplay();
        // Saving runs frames of its own, so it waits for the start of a frame, outside the panels' frame.
        if (saveRequested_) {
            // Cleared before the call: save() runs frames, and an update inside them that still
            // found the flag set would start another save.
            saveRequested_ = false;
            save();
        }
        feedImGui();
        ImGui::NewFrame();
        drawPanels();
        handleKeys();
        // ImGui claims the mouse while the pointer is over a panel, so scrolling a panel does not
        // also zoom the camera.
        if (!ImGui::GetIO().WantCaptureMouse) {
            zoomBy(ImGui::GetIO().MouseWheel);
        }
        // Previewing can be switched off by the checkbox or by the replay; testing here, before
        // paint(), covers both and removes the strands before a stroke can start.
        if (!previewing) {
            clearPreviews();
        }
        // No painting while a panel holds the mouse or an orbit drag is under way; the brush disk
        // is hidden then, so it does not stay at its last place on the model.
        if (!ImGui::GetIO().WantCaptureMouse && !orbiting_) {
            paint();
        } else if (disk != nullptr) {
            disk->hide();
        }
        // After the replay, panels, keys and wheel, so that this frame's changes to yaw, pitch and
        // zoom are in the camera's position.
        placeCamera();
        // Closes the ImGui frame and prepares the draw data that the overlay set in run() draws.
        ImGui::Render();
    }

    /// Orbiting by dragging: `position` in pixels from the bottom left.
    void orbitPress(glm::vec2 position) {
        orbiting_ = true;
        orbitFrom_ = position;
    }

    void orbitMove(glm::vec2 position) {
        // The window's listener passes on motion whether or not a drag is active, so motion
        // without a prior orbitPress() has to be ignored here.
        if (!orbiting_) {
            return;
        }
        constexpr float kDegreesPerPixel = 0.4f;
        // Dragging 100 pixels to the right lowers the yaw by 40 degrees. The remainder then folds
        // it into -180 to 180, the range of the yaw slider: 190 becomes -170.
        yaw -= (position.x - orbitFrom_.x) * kDegreesPerPixel;
        yaw = std::remainder(yaw, 360.0f);
        // The limit of 85 degrees keeps the camera off the vertical line through the centre, where
        // the yaw would no longer change its position.
        pitch = std::clamp(pitch - (position.y - orbitFrom_.y) * kDegreesPerPixel, -85.0f, 85.0f);
        // The next move is measured from here, so movements add up step by step and are not
        // counted twice.
        orbitFrom_ = position;
    }

    void orbitRelease() { orbiting_ = false; }

    /// Wheel steps toward the model (positive) or away from it.
    void zoomBy(float steps) { zoom = std::clamp(zoom * std::pow(0.9f, steps), 0.2f, 5.0f); }

    void undo() {
        clearPreviews();
        UndoRecorder& recorder = creator->undoRecorder;
        // Outstanding readbacks have to finish first, or the redo snapshot could miss the latest
        // edit.
        creator->groomContainer->waitForReadbacks();
        recorder.snapshotForRedo(creator->groomContainer.get());
        // Without an entry one position back, the index and the groom stay as they are. With
        // entries 0 to 2 and the index at 2, undo moves to 1 and pushUndo() follows; redo() makes
        // the same call after moving the other way, so the index alone carries the direction.
        if (recorder.undoEntries.contains(recorder.undoIndex - 1)) {
            recorder.undoIndex -= 1;
            creator->pushUndo();
            notice = fmt::format("Undo (position {})", recorder.undoIndex);
        }
    }

    void redo() {
        clearPreviews();
        UndoRecorder& recorder = creator->undoRecorder;
        if (recorder.undoEntries.contains(recorder.undoIndex + 1)) {
            recorder.undoIndex += 1;
            creator->pushUndo();
            notice = fmt::format("Redo (position {})", recorder.undoIndex);
        }
    }

    /// Saves at the start of the next frame (the panels and keys ask from inside a frame).
    void requestSave() { saveRequested_ = true; }

    /// Writes the fur and groom assets; runs frames, so it is never called while the panels are drawn.
    void save() {
        // True when previews were removed, which is the case that needs extra frames.
        if (clearPreviews()) {
            // The strands are drawn again without the previews before they are read back.
            engine::Application::current()->runFrames(2);
        }
        // The callback lets finalizeGroom() advance the application one frame at a time, which is
        // why save() must not run between ImGui::NewFrame() and ImGui::Render().
        FurCreatorExtensions::finalizeGroom(*creator, [] { engine::Application::current()->runFrames(1); });
        // run() checked this path before the session, but the disk may have changed since, so it
        // is checked again just before writing.
        if (const auto fault = plumo::apps::outputFault(furPath)) {
            notice = *fault;
            status = 1;
            engine::Log::error(notice);
            return;
        }
        const engine::Status saved = FurCreatorExtensions::saveFurContainer(*creator, furPath);
        notice = saved ? fmt::format("Saved {}", furPath.string()) : saved.error();
        if (!saved) {
            status = 1;
        }
        engine::Log::info(notice);
    }

private:
    void handleReplay() {
        const int frame = engine::Time::frameCount();
        // Events are matched to the exact frame number, so one whose frame is not reached before
        // the run ends is not played.
        const auto [begin, end] = replay.equal_range(frame);
        for (auto it = begin; it != end; ++it) {
            const nlohmann::json& e = it->second; // checked by replayEventFault when read
            const auto at = [&e](const char* key) {
                return glm::vec2(e[key][0].get<float>(), e[key][1].get<float>());
            };
            // One event performs one action, the first match in this chain: an event with both
            // "down" and "save" presses the pointer and does not save. Several actions in one
            // frame need several events with the same frame.
            if (e.contains("orbit_down")) {
                orbitPress(at("orbit_down"));
            } else if (e.contains("orbit_move")) {
                orbitMove(at("orbit_move"));
            } else if (e.contains("orbit_up")) {
                orbitRelease();
            } else if (e.contains("wheel")) {
                zoomBy(e["wheel"].get<float>());
            } else if (e.contains("preview")) {
                previewing = e["preview"].get<bool>();
            } else if (e.contains("down")) {
                engine::Input::pointerDown(at("down"));
            } else if (e.contains("move")) {
                engine::Input::pointerMove(at("move"));
            } else if (e.contains("up")) {
                engine::Input::pointerUp(at("up"));
            } else if (e.contains("brush")) {
                // The name is compared with the paint type names; one that matches none leaves the
                // current type in place. Radius and intensity are read with the brush event, and
                // keep their current values when left out.
                for (int i = 0; i < PAINT_TYPE_COUNT; ++i) {
                    if (e["brush"] == PAINT_TYPE_NAMES[static_cast<std::size_t>(i)]) {
                        creator->painterProperties->type = i;
                    }
                }
                creator->painterProperties->brushSize =
                    e.value("radius", creator->painterProperties->brushSize);
                creator->painterProperties->painterMagnitudeIntensity =
                    e.value("intensity", creator->painterProperties->painterMagnitudeIntensity);
            } else if (e.value("key", "") == "ctrl+z") {
                undo();
            } else if (e.value("key", "") == "ctrl+y") {
                redo();
            } else if (e.value("key", "") == "ctrl+s") {
                requestSave();
            } else if (e.contains("screenshot")) {
                // Queued here and written by handleReplay() of the next update, so a replay has to
                // run at least one frame past its last screenshot.
                screenshots_.push_back(e["screenshot"].get<std::string>());
            } else if (e.value("save", false)) {
                save();
            } else if (e.value("quit", false)) {
                engine::Application::current()->quit(status);
            }
        }
        // A screenshot asked for in the previous frame shows that frame, panels included.
        for (const std::string& path : pendingShots_) {
            engine::RenderSystem::savePng(path);
        }
        // The queue moves up one frame: requests from this frame become the ones written in the
        // next. The clear() matters because a moved-from vector has an unspecified content.
        pendingShots_ = std::move(screenshots_);
        screenshots_.clear();
    }

    void feedImGui() {
        ImGuiIO& io = ImGui::GetIO();
        const glm::ivec2 size = engine::RenderSystem::screenSize();
        // With a window, the SDL backend supplies the display size and frame time. Headless runs
        // have no such backend, so both are set by hand; the time is kept above zero because ImGui
        // requires a positive step.
        if (windowed) {
            ImGui_ImplSDL2_NewFrame();
        } else {
            io.DisplaySize = ImVec2(static_cast<float>(size.x), static_cast<float>(size.y));
            io.DeltaTime = std::max(engine::Time::unscaledDeltaTime(), 1e-4f);
        }
        // The pointer comes from the engine's input, so injected pointer events reach the panels too.
        const glm::vec2 pointer = engine::Input::mousePosition();
        // The engine counts y from the bottom and ImGui from the top: on a screen 768 high, y =
        // 700 becomes 68. Set after the SDL backend's new frame, so these values replace whatever
        // it wrote.
        io.MousePos = ImVec2(pointer.x, static_cast<float>(size.y) - pointer.y);
        io.MouseDown[0] = engine::Input::getMouseButton(0);
        ImGui_ImplOpenGL3_NewFrame();
    }

    void handleKeys() {
        const ImGuiIO& io = ImGui::GetIO();
        // While a text field has the keyboard, Ctrl+Z and the arrow keys belong to that field and
        // must not also undo strokes or turn the camera.
        if (io.WantTextInput) {
            return;
        }
        if (io.KeyCtrl && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Z))) {
            undo();
        }
        if (io.KeyCtrl && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Y))) {
            redo();
        }
        // The SDL scancode serves as the key index here, as that is how the SDL backend numbers
        // its keys.
        if (io.KeyCtrl && ImGui::IsKeyPressed(SDL_SCANCODE_S)) {
            requestSave();
        }
        // 90 degrees per second, or 1.5 degrees a frame at 60 frames per second. Unscaled time
        // keeps the turning speed apart from the engine's time scale.
        const float step = 90.0f * engine::Time::unscaledDeltaTime();
        yaw += ImGui::IsKeyDown(ImGui::GetKeyIndex(ImGuiKey_LeftArrow))    ? -step
               : ImGui::IsKeyDown(ImGui::GetKeyIndex(ImGuiKey_RightArrow)) ? step
                                                                           : 0.0f;
        pitch += ImGui::IsKeyDown(ImGui::GetKeyIndex(ImGuiKey_UpArrow))     ? step
                 : ImGui::IsKeyDown(ImGui::GetKeyIndex(ImGuiKey_DownArrow)) ? -step
                                                                            : 0.0f;
        pitch = std::clamp(pitch, -85.0f, 85.0f);
    }

    void paint() {
        FurRenderer* renderer = creator->getFurRenderer();
        // Painting waits until there is a mesh to hit and no strands are being placed.
        if (renderer == nullptr || !renderer->meshBaker || creator->IsFurStrandsProgressVisible()) {
            return;
        }
        const glm::vec2 pointer = engine::Input::mousePosition();
        const std::optional<MeshProperties> hit =
            renderer->meshBaker->rayCast(camera->screenPointToRay(pointer));
        PainterProperties& brush = *creator->painterProperties;
        // Off the model, releasing the button still ends the stroke. With the button held the
        // stroke stays open, so coming back onto the model continues it under the same undo step.
        if (!hit) {
            disk->hide();
            if (engine::Input::getMouseButtonUp(0)) {
                endStroke();
            }
            return;
        }
        // The second radius is the part of the brush inside the falloff: a size of 0.2 with a
        // falloff of 0.25 gives 0.15.
        disk->setup(hit->sourceVertex, hit->sourceNormal, brush.brushSize,
                    brush.brushSize * (1.0f - brush.brushFalloff), brush.brushOpacity);
        // Returning here keeps a click in preview mode from starting a stroke or adding an undo
        // step.
        if (previewing) {
            if (engine::Input::getMouseButtonDown(0)) {
                addPreviewStrand(pointer);
            }
            return;
        }
        // A stroke starts only when the press itself lands on the model; dragging onto it from
        // outside, or from a panel, leaves stroking_ false and paints nothing. Start and previous
        // point begin at the same place, so the first dab has no movement.
        if (engine::Input::getMouseButtonDown(0)) {
            // Each stroke is one undo step: the snapshot holds the grooms from before it.
            creator->groomContainer->waitForReadbacks();
            creator->undoRecorder.appendUndo(creator->groomContainer.get());
            strokeStart_ = hit->sourceVertex;
            previous_ = hit->sourceVertex;
            stroking_ = true;
        }
        if (stroking_ && engine::Input::getMouseButton(0)) {
            creator->paintGroom(brush.type, *hit, previous_, strokeStart_,
                                brush.type == static_cast<int>(PaintType::SMOOTH));
            // Updated after painting, so that the next dab gets the point of this one as its
            // previous position.
            previous_ = hit->sourceVertex;
        }
        if (engine::Input::getMouseButtonUp(0)) {
            endStroke();
        }
    }

    /// One strand under the pointer on the active layer, drawn like the others but never saved: the
    /// previews go when previewing stops and before any other edit.
    void addPreviewStrand(glm::vec2 pointer) {
        const FurRenderer* renderer = creator->getFurRenderer();
        if (renderer == nullptr || !renderer->furContainer || !renderer->meshBaker ||
            !renderer->meshBaker->sourceMesh) {
            return;
        }
        const engine::Ray world = camera->screenPointToRay(pointer);
        const glm::mat4 toLocal = creator->transform().worldToLocalMatrix();
        // The origin has w = 1 and takes the object's translation; the direction has w = 0 and
        // does not. It is not normalised again, so a scaled object changes its length, which
        // nearestTriangleHit() allows for.
        const engine::Ray local{glm::vec3(toLocal * glm::vec4(world.origin, 1.0f)),
                                glm::vec3(toLocal * glm::vec4(world.direction, 0.0f))};
        const auto hit = nearestTriangleHit(*renderer->meshBaker->sourceMesh, local);
        auto& layers = renderer->furContainer->layerStrandsList;
        // A negative active index counts as layer 0.
        const auto active = static_cast<std::size_t>(std::max(creator->groomContainer->activeLayerIndex, 0));
        if (!hit || active >= layers.size()) {
            return;
        }
        // The first preview notes the layer and its strand count, and clearPreviews() later cuts
        // that layer back to the count. This needs the active layer to stay the same while
        // previews exist, which is why the Layers panel offers no editing in preview mode.
        if (previews_ == 0) {
            previewLayer_ = active;
            strandsBeforePreview_ = layers[active]->layerHairStrands.size();
        }
        const glm::vec3 point = local.origin + local.direction * hit->second;
        // The hit point goes back to world space for the creator, along with the index of the
        // source mesh triangle it lies on.
        creator->addPreviewStrandAtPosition(
            glm::vec3(creator->transform().localToWorldMatrix() * glm::vec4(point, 1.0f)), hit->first);
        // Counted from the layer instead of incremented, so a click that added no strand does not
        // count: 1000 strands before and 1003 now make 3 previews.
        previews_ = static_cast<int>(layers[active]->layerHairStrands.size() - strandsBeforePreview_);
        notice = fmt::format("{} preview strand(s), not saved", previews_);
        engine::Log::info(notice);
    }

    /// Removes the preview strands; whether there were any.
    bool clearPreviews() {
        if (previews_ == 0) {
            return false;
        }
        // Reset before the notifications below, so a nested call finds nothing left to remove.
        previews_ = 0;
        FurRenderer* renderer = creator->getFurRenderer();
        // Without the fur or the layer there is nothing to cut, yet the answer is still true, as
        // previews had been drawn.
        if (renderer == nullptr || !renderer->furContainer ||
            previewLayer_ >= renderer->furContainer->layerStrandsList.size()) {
            return true;
        }
        FurContainer& fur = *renderer->furContainer;
        std::vector<HairStrand> strands = *fur.layerStrandsList[previewLayer_]->layerHairStrands.get();
        // The previews sit at the end of the layer, so shortening it removes just them: 1003
        // strands go back to 1000. The minimum keeps resize() from adding blank strands if the
        // layer has become shorter meanwhile.
        strands.resize(std::min(strands.size(), strandsBeforePreview_));
        fur.layerStrandsList[previewLayer_]->layerHairStrands.set(std::move(strands));
        fur.NeedsUpdate = true;
        // Raised after the strands are replaced and the update flag is set, so listeners see the
        // shortened layer.
        fur.recreateAll.invoke();
        notice = "Preview strands removed";
        return true;
    }

    void endStroke() {
        // A release without a stroke, such as after a press beside the model, does nothing. The
        // buffers are copied once per stroke, not per dab.
        if (stroking_) {
            stroking_ = false;
            creator->copyBuffersToNative();
        }
    }

    void placeCamera() {
        // A unit vector from the centre to the camera. With yaw 0 and pitch 20 it is about (0,
        // 0.34, 0.94); for radius 1 and zoom 1 the camera stands 2.6 away, at about (0, 0.89,
        // 2.44) from the centre.
        const glm::vec3 direction(std::sin(glm::radians(yaw)) * std::cos(glm::radians(pitch)),
                                  std::sin(glm::radians(pitch)),
                                  std::cos(glm::radians(yaw)) * std::cos(glm::radians(pitch)));
        camera->transform().setPosition(center + direction * radius * 2.6f * zoom);
        camera->transform().lookAt(center);
    }

    void drawPanels() {
        PainterProperties& brush = *creator->painterProperties;
        GroomContainer& groom = *creator->groomContainer;
        // Position and size apply on first use. run() turns off ImGui's settings file, so each
        // session begins with this layout.
        ImGui::SetNextWindowPos(ImVec2(8, 8), ImGuiCond_FirstUseEver);
        ImGui::SetNextWindowSize(ImVec2(300, 330), ImGuiCond_FirstUseEver);
        ImGui::Begin("Brush");
        // Saving and the history come first, where the panel's scrolling never hides them.
        if (ImGui::Button("Save (Ctrl+S)")) {
            requestSave();
        }
        ImGui::SameLine();
        if (ImGui::Button("Undo")) {
            undo();
        }
        if (ImGui::IsItemHovered()) {
            ImGui::SetTooltip("Ctrl+Z");
        }
        ImGui::SameLine();
        if (ImGui::Button("Redo")) {
            redo();
        }
        if (ImGui::IsItemHovered()) {
            ImGui::SetTooltip("Ctrl+Y");
        }
        ImGui::Combo("kind", &brush.type, PAINT_TYPE_NAMES.data(), PAINT_TYPE_COUNT);
        ImGui::SliderFloat("size", &brush.brushSize, radius * 0.005f, radius, "%.4g");
        ImGui::SliderFloat("opacity", &brush.brushOpacity, 0.0f, 1.0f);
        ImGui::SliderFloat("falloff", &brush.brushFalloff, 0.0f, 1.0f);
        ImGui::SliderFloat("intensity", &brush.painterMagnitudeIntensity, 0.0f, 1.0f);
        ImGui::SliderFloat("clump intensity", &brush.clumpMaskIntensity, 0.0f, 1.0f);
        ImGui::SliderFloat("twist", &brush.twistAmount, -2.0f, 2.0f);
        // ColorEdit3 reads and writes three floats in a row starting at r, so the colour's
        // components have to be adjacent in memory.
        ImGui::ColorEdit3("colour", &brush.overrideColor.r);
        ImGui::Checkbox("ignore normals", &brush.isNormalIgnored);
        ImGui::Checkbox("all layers", &brush.isGroomAllLayerAtOnce);
        ImGui::Checkbox("preview strands (click adds one)", &previewing);
        // A flood is one undo step and follows the order of a stroke: finish the readbacks, take
        // the snapshot, edit, then copy the buffers back. Previews go first so they do not take
        // part.
        if (ImGui::Button("Flood")) {
            clearPreviews();
            creator->groomContainer->waitForReadbacks();
            creator->undoRecorder.appendUndo(&groom);
            creator->flood();
            creator->copyBuffersToNative();
        }
        ImGui::SliderFloat("yaw", &yaw, -180.0f, 180.0f);
        ImGui::SliderFloat("pitch", &pitch, -85.0f, 85.0f);
        ImGui::TextUnformatted(notice.c_str());
        ImGui::End();

        ImGui::SetNextWindowPos(ImVec2(8, 346), ImGuiCond_FirstUseEver);
        ImGui::SetNextWindowSize(ImVec2(300, 260), ImGuiCond_FirstUseEver);
        ImGui::Begin("Layers");
        if (previewing) {
            ImGui::TextUnformatted("Previewing strands; layers are edited again once the preview is off.");
            // ImGui needs an End() for each Begin(), also on this early return.
            ImGui::End();
            return;
        }
        const FurRenderer* renderer = creator->getFurRenderer();
        for (int i = 0; i < static_cast<int>(groom.layers.size()); ++i) {
            GroomLayer& layer = *groom.layers[static_cast<std::size_t>(i)];
            // The show and hide buttons carry the same label in several rows; the pushed id lets
            // ImGui tell them apart.
            ImGui::PushID(i);
            const int strands =
                renderer && renderer->furContainer ? renderer->furContainer->getLayerStrandsCount(i) : 0;
            if (ImGui::RadioButton(fmt::format("layer {} ({} strands)", i, strands).c_str(),
                                   groom.activeLayerIndex == i)) {
                creator->setActiveLayerIndex(i);
            }
            ImGui::SameLine();
            if (ImGui::SmallButton(layer.isHidden ? "show" : "hide")) {
                creator->hideOrShowLayer(i);
            }
            ImGui::PopID();
        }
        // While strands are being placed, the controls that change layers, sizes and clumps are
        // left out, so a second edit cannot start from here in the middle.
        if (creator->IsFurStrandsProgressVisible()) {
            ImGui::TextUnformatted("Placing strands...");
        } else {
            if (ImGui::Button("Add layer")) {
                creator->addLayer();
            }
            ImGui::SameLine();
            if (ImGui::Button("Duplicate")) {
                creator->duplicateLayer(groom.activeLayerIndex);
            }
            ImGui::SameLine();
            // Offered with two or more layers, so deleting from this panel leaves at least one.
            if (groom.layers.size() > 1 && ImGui::Button("Delete")) {
                creator->deleteLayer(groom.activeLayerIndex);
            }
            // Asked for again after the buttons above, which may have added, copied or deleted a
            // layer in this same frame.
            if (const auto layer = groom.getActiveLayer()) {
                // Ranges around the sizes that suit the model, from about 500 to 200,000 strands.
                const float spacing = measures.spacingFor(PlacementDefaults::DEFAULT_STRAND_COUNT);
                const float length = measures.length();
                constexpr ImGuiSliderFlags kLog = ImGuiSliderFlags_Logarithmic;
                // More strands mean smaller spacing, so the count of 200,000 gives the lower end
                // of the range and 500 the upper. Moving this slider changes the stored value
                // without the runtime update that the height and width sliders make.
                ImGui::SliderFloat("spacing", &layer->distanceBetweenStrands,
                                   PlacementDefaults::authoredSpacing(measures.spacingFor(200000.0f)),
                                   PlacementDefaults::authoredSpacing(measures.spacingFor(500.0f)), "%.4g",
                                   kLog);
                // The single | evaluates both sides. With || a change of height would skip the
                // width slider for that frame, and it would vanish from the panel.
                if (ImGui::SliderFloat("max height", &layer->maxHeight,
                                       PlacementDefaults::maxHeightFor(length * 0.1f),
                                       PlacementDefaults::maxHeightFor(length * 5.0f), "%.4g", kLog) |
                    ImGui::SliderFloat("max width", &layer->maxWidth,
                                       PlacementDefaults::maxWidthFor(measures.widthFor(spacing) * 0.1f),
                                       PlacementDefaults::maxWidthFor(measures.widthFor(spacing) * 5.0f),
                                       "%.4g", kLog)) {
                    creator->UpdateRuntimeLayerEdit(groom.activeLayerIndex);
                }
                if (ImGui::Button("Re-scatter")) {
                    creator->addStrands();
                }
                ImGui::Text("clump levels: %d", static_cast<int>(layer->clumpModifiers.size()));
                // The size is read again on each pass, so removing a level inside the loop does
                // not run past the end of the shortened list.
                for (int c = 0; c < static_cast<int>(layer->clumpModifiers.size()); ++c) {
                    ImGui::PushID(100 + c);
                    ImGui::Text("level %d: spacing %.4f", c,
                                layer->clumpModifiers[static_cast<std::size_t>(c)]->clumpsSpacing);
                    ImGui::SameLine();
                    if (ImGui::SmallButton("remove")) {
                        creator->removeClumpModifier(c);
                    }
                    ImGui::PopID();
                }
                if (ImGui::Button("Add clump level")) {
                    creator->addClump();
                }
            }
        }
        ImGui::End();
    }

    bool orbiting_ = false;
    // The pointer position at the last orbit press or move, from which the next move is measured.
    glm::vec2 orbitFrom_{0.0f};
    // The number of preview strands in the fur. The two fields after it have meaning while this is
    // above zero.
    int previews_ = 0;
    std::size_t previewLayer_ = 0;
    std::size_t strandsBeforePreview_ = 0;
    // Where the stroke began and where its latest dab fell, both taken from hits on the model.
    glm::vec3 strokeStart_{0.0f};
    glm::vec3 previous_{0.0f};
    bool stroking_ = false;
    bool saveRequested_ = false;
    // Paths asked for in the current frame, and in the next field those waiting to be written.
    std::vector<std::string> screenshots_;
    std::vector<std::string> pendingShots_;
};

// Reads a JSON list of events into a map keyed by frame. No file name gives an empty map, which is
// a normal session; nullopt means that the file could not be used and the reason has been printed.
// One faulty event rejects the whole replay.
std::optional<std::multimap<int, nlohmann::json>> readReplay(const std::filesystem::path& file) {
    std::multimap<int, nlohmann::json> events;
    if (file.empty()) {
        return events;
    }
    try {
        // 16 MiB, or 16,777,216 bytes.
        constexpr std::size_t kMaxReplayBytes = std::size_t{16} << 20;
        const auto bytes = engine::AtomicFile::read(file, kMaxReplayBytes);
        if (!bytes) {
            throw std::runtime_error(bytes.error());
        }
        // A view into bytes without a copy, so bytes has to stay alive until parsing is done.
        const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
        // Nesting is checked on the text, before the parser builds a tree from it. An event list
        // needs three levels: the list, the event and a screen point.
        if (const engine::Status depth = engine::JsonLimits{.maxDepth = 8}.check(text); !depth) {
            throw std::runtime_error(depth.error());
        }
        const nlohmann::json list = nlohmann::json::parse(text);
        if (!list.is_array()) {
            throw std::runtime_error("it is not a list of events");
        }
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (const std::string fault = replayEventFault(list[i]); !fault.empty()) {
                // Events are counted from 0 in the message. Throwing sends these faults through
                // the same handler as the parser's own errors, so they share one form of message.
                throw std::runtime_error(fmt::format("event {} {}", i, fault));
            }
            events.emplace(list[i]["frame"].get<int>(), list[i]);
        }
    } catch (const std::exception& error) {
        plumo::apps::printError(fmt::format("cannot read the replay {}: {}", file.string(), error.what()));
        return std::nullopt;
    }
    return events;
}

} // namespace

int GroomEditor::run(const Options& options) {
    // Where the edits will be saved is checked before any editing, so no work is done that cannot be kept.
    for (const auto& target : {options.fur, FurCreatorExtensions::groomPathFor(options.fur)}) {
        if (const auto fault = plumo::apps::outputFault(target)) {
            plumo::apps::printError(*fault);
            return 1;
        }
    }
    // Read before the model is loaded and the renderer starts, so a mistake in the replay is
    // reported quickly and leaves nothing to shut down.
    auto replay = readReplay(options.replay);
    if (!replay) {
        return 1;
    }
    auto model = engine::GltfLoader::load(options.model);
    if (!model) {
        plumo::apps::printError(fmt::format("cannot load {}: {}", options.model.string(), model.error()));
        return 1;
    }
    auto fur = std::make_shared<FurContainer>();
    auto groom = std::make_shared<GroomContainer>();
    const bool existing = std::filesystem::exists(options.fur);
    // An existing fur needs its groom file as well, and is loaded first because reading the groom
    // takes the fur as an argument. If either fails, the run ends before the renderer starts.
    if (existing) {
        if (const engine::Status status = fur->loadFromFile(options.fur); !status) {
            plumo::apps::printError(status.error());
            return 1;
        }
        if (const engine::Status status =
                groom->loadFromFile(FurCreatorExtensions::groomPathFor(options.fur), *fur);
            !status) {
            plumo::apps::printError(status.error());
            return 1;
        }
    }

    // Falls back to headless when there is no display, even if a window was wanted.
    bool headless = options.headless || !engine::RenderSystem::hasDisplay();
    auto started = engine::RenderSystem::start(
        {.headless = headless, .width = 1024, .height = 768, .title = "plumo-groom edit"});
    if (!started) {
        plumo::apps::printError(started.error);
        return 1;
    }
    engine::ApplicationConfig config;
    config.headless = headless;
    // An explicit frame count limits windowed runs too. Headless without a count gets 600, and a
    // window without one keeps the configuration's own limit.
    if (options.frames > 0 || headless) {
        config.maxFrames = options.frames > 0 ? options.frames : kHeadlessDefaultFrames;
    }
    int status = 0;
    {
        engine::Application app(config);
        engine::GameObject& root = model->instantiate();
        engine::GameObject* object = PainterUtils::findMeshObject(root);
        if (object == nullptr) {
            plumo::apps::printError(options.model.string() + " has no mesh to put fur on");
            engine::RenderSystem::stop();
            return 1;
        }
        PlacementDefaults measures;
        if (const auto mesh = PainterUtils::getMeshWithoutTransform(object)) {
            // Checks that the fur fits this mesh before a component uses it, as fur made for
            // another model would refer to the wrong surface.
            const std::string fault = AssetBinding::furFault(*fur, *mesh);
            if (!fault.empty()) {
                plumo::apps::printError(
                    fmt::format("the fur does not belong to {}: {}", options.model.string(), fault));
                engine::RenderSystem::stop();
                return 1;
            }
            measures = PlacementDefaults::of(*mesh);
            if (!existing) {
                // New fur and a new brush take sizes that suit the model.
                const float spacing = measures.spacingFor(PlacementDefaults::DEFAULT_STRAND_COUNT);
                // Without a usable spacing the defaults of the new layer and brush are kept. The
                // first layer is taken as present in a new groom container.
                if (spacing > 0.0f) {
                    PlacementDefaults::apply(*groom->layers[0], spacing, measures.length(),
                                             measures.widthFor(spacing));
                    // The measures are in the mesh's own space while the brush works in world
                    // space, hence the object's scale: a size of 0.1 on an object scaled by 2
                    // becomes 0.2.
                    groom->painterProperties()->brushSize =
                        measures.brushSize() * object->transform().lossyScale().x;
                }
            }
        }
        // The object is inactive while components are added, so the fur, settings and groom are in
        // place before setActive(true) brings them to life.
        object->setActive(false);
        auto& renderer = object->addComponent<FurRenderer>();
        renderer.furContainer = fur;
        // Grooming wants a still coat: stiff strands in a faint wind, not the swaying defaults of a viewer.
        renderer.furRendererSettings = std::make_shared<FurRendererSettings>();
        renderer.furRendererSettings->verletSimulationSettings = std::make_shared<VerletSimulationSettings>();
        auto& creator = object->addComponent<FurCreator>();
        creator.groomContainer = groom;
        // The creator and the groom share these properties, so brush changes made in the panels
        // are also changes to the groom's own brush.
        creator.painterProperties = groom->painterProperties();
        object->setActive(true);
        // The fur takes its colour from the model's own texture.
        const auto* source = renderer.CurrentRenderer();
        const auto sourceMaterial = source != nullptr ? source->sharedMaterial() : nullptr;
        if (sourceMaterial && renderer.material) {
            auto texture = sourceMaterial->getTexture("_BaseMap");
            // The base map comes first, with the material's main texture as the fallback.
            renderer.material->setTexture("_MainColorTexture",
                                          texture ? texture : sourceMaterial->mainTexture());
        }

        engine::GameObject& eye = engine::GameObject::create("Main Camera");
        eye.setTag("MainCamera");
        auto& camera = eye.addComponent<engine::Camera>();
        engine::GameObject& sun = engine::GameObject::create("light");
        sun.transform().setForward(glm::normalize(glm::vec3(-0.3f, -0.7f, -0.6f)));
        sun.addComponent<engine::Light>();

        auto& editor = engine::GameObject::create("editor").addComponent<EditorController>();
        editor.creator = &creator;
        editor.measures = measures;
        editor.camera = &camera;
        editor.disk = &SceneDisk::createDisk("BrushDisk");
        editor.disk->gameObject().setActive(true);
        // The disk's object is active but hidden until the pointer first meets the model.
        editor.disk->hide();
        editor.furPath = options.fur;
        // The map is moved out of the optional, so replay must not be read after this.
        editor.replay = std::move(*replay);
        editor.windowed = !headless;
        if (source != nullptr) {
            editor.center = source->bounds().center;
            // The lower limit keeps the camera distance and the brush size range above zero for a
            // model whose bounds have no extent.
            editor.radius = std::max(glm::length(source->bounds().extents), 1e-3f);
        }
        // A stored brush made for a model of another size (a ring wider than the model, or a dot) starts at
        // the size that suits this one.
        PainterProperties& brush = *creator.painterProperties;
        // Same range as the size slider: for radius 1, sizes from 0.005 to 1 are kept and 3 is
        // replaced. Written as a negated test so that a NaN, which fails both comparisons, is
        // replaced as well.
        if (!(brush.brushSize >= editor.radius * 0.005f && brush.brushSize <= editor.radius)) {
            const float suited = measures.brushSize() * object->transform().lossyScale().x;
            engine::Log::info(
                fmt::format("The brush size {:.4g} does not suit a model of radius {:.4g}; the brush "
                            "starts at {:.4g}.",
                            brush.brushSize, editor.radius, suited));
            brush.brushSize = suited;
        }
        camera.nearClipPlane = editor.radius * 0.05f;
        camera.farClipPlane = editor.radius * 10.0f;

        IMGUI_CHECKVERSION();
        ImGui::CreateContext();
        // No settings file, so panel positions are neither read from disk nor written to it.
        ImGui::GetIO().IniFilename = nullptr;
        ImGui::StyleColorsDark();
        if (!headless) {
            ImGui_ImplSDL2_InitForOpenGL(SDL_GL_GetCurrentWindow(), SDL_GL_GetCurrentContext());
            // The listener holds a reference to the editor, so it has to be removed before the
            // application and its objects go away.
            engine::RenderSystem::setEventListener([&editor](const void* event) {
                const auto* sdl = static_cast<const SDL_Event*>(event);
                const auto height = static_cast<float>(engine::RenderSystem::screenSize().y);
                // The primary pointer reaches the panels through the engine's input; the right and middle
                // buttons orbit; keys and the wheel go to the panels, which pass the wheel on when the
                // pointer is not over them.
                if (sdl->type == SDL_MOUSEBUTTONDOWN &&
                    (sdl->button.button == SDL_BUTTON_RIGHT || sdl->button.button == SDL_BUTTON_MIDDLE)) {
                    // SDL counts y from the top, and the orbit functions expect it from the
                    // bottom, as the engine's pointer does.
                    editor.orbitPress(
                        {static_cast<float>(sdl->button.x), height - static_cast<float>(sdl->button.y)});
                } else if (sdl->type == SDL_MOUSEBUTTONUP && (sdl->button.button == SDL_BUTTON_RIGHT ||
                                                              sdl->button.button == SDL_BUTTON_MIDDLE)) {
                    editor.orbitRelease();
                } else if (sdl->type == SDL_MOUSEMOTION) {
                    editor.orbitMove(
                        {static_cast<float>(sdl->motion.x), height - static_cast<float>(sdl->motion.y)});
                } else if (sdl->type != SDL_MOUSEBUTTONDOWN && sdl->type != SDL_MOUSEBUTTONUP) {
                    // The primary button's events are kept from the SDL backend, because
                    // feedImGui() sets that button from the engine's input.
                    ImGui_ImplSDL2_ProcessEvent(sdl);
                }
            });
        }
        ImGui_ImplOpenGL3_Init("#version 330");
        // Draws what the latest ImGui::Render() prepared, on top of the rendered scene.
        engine::RenderSystem::setOverlay(
            [](glm::ivec2) { ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData()); });

        status = app.run();
        // A failed save makes the exit status nonzero even when the application itself ended
        // normally: 0 and 1 give 1.
        status = std::max(status, editor.status);

        // The hooks go first, since they use the ImGui context and the editor. The backends
        // follow, then the context they belong to, while the renderer is still running to release
        // their OpenGL objects.
        engine::RenderSystem::setOverlay({});
        engine::RenderSystem::setEventListener({});
        ImGui_ImplOpenGL3_Shutdown();
        if (!headless) {
            ImGui_ImplSDL2_Shutdown();
        }
        ImGui::DestroyContext();
    }
    // The block above has closed, so the application and its scene are already destroyed when the
    // renderer stops.
    engine::RenderSystem::stop();
    return status;
}
