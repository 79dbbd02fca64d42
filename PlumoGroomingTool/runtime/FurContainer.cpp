/*
 * Turns the strand layers of one asset into GPU buffers and a single triangle index list, and
 * keeps the layer list editable and loadable. Rebuilding is deferred: loadFromFile sets
 * NeedsUpdate, and the next update() recreates the strand buffers, then the clump buffers, then
 * the index list. Layer order is shared state, since it decides which vertex range each strand
 * gets in the index list. Removing or duplicating layers and clump levels leaves NeedsUpdate
 * alone, so the index list keeps its former content until a rebuild is requested.
 */
#include "PlumoGroomingTool/runtime/FurContainer.h"

#include "PlumoGroomingTool/runtime/FurAssetFormat.h"
#include "engine/render/Mesh.h"

#include <algorithm>
#include <random>
#include <utility>

namespace PlumoGroomingTool {
namespace {

// True for 0 up to size - 1: with three entries 0 and 2 pass, while -1 and 3 fail. An empty list
// has no valid index.
template <class T>
bool inRange(const std::vector<T>& list, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < list.size();
}

} // namespace

FurContainer::FurContainer() {
    regenerateID();
}

void FurContainer::update() {
    if (!NeedsUpdate) {
        return;
    }
    // Cleared before the work starts, so a request raised during the rebuild survives until the
    // next update().
    NeedsUpdate = false;
    recreateHairStrandsBuffers();
    for (const auto& layer : layerStrandsList) {
        for (const auto& clumpLevel : layer->clumpsModifiers) {
            clumpLevel->recreateClumpBuffer();
            clumpLevel->createClumpAttractionBuffer(layer->cardMeshProperties.getCardMeshVerticesY());
        }
    }
    // Fills the attraction buffers created in the loop above, so it has to come after it.
    updateClumpAttrationCurveBuffer();
    initLodTriangleIndices(layerStrandsList);
}

void FurContainer::recreateHairStrandsBuffers() {
    for (const auto& layer : layerStrandsList) {
        layer->recreateHairStrandsBuffers();
    }
}

void FurContainer::updateClumpAttrationCurveBuffer() {
    for (const auto& layer : layerStrandsList) {
        for (const auto& clumpLevel : layer->clumpsModifiers) {
            clumpLevel->updateClumpAttractionBuffer();
        }
    }
}

void FurContainer::initLods() {
    if (furLods.empty()) {
        // Each row is scale, thinning, start distance: from distance 10 on, strands get scale 2
        // and thinning 3. Rows that came from a file are kept, because this runs only on an empty
        // list.
        furLods = {{1.0f, 1, 0.0f}, {2.0f, 3, 10.0f}, {4.0f, 8, 20.0f}};
    }
}

void FurContainer::initLodTriangleIndices(const std::vector<std::shared_ptr<HairStrandLayer>>& layers) {
    initLods();
    std::vector<int> indices;
    int offset = 0;
    for (const auto& layer : layers) {
        const engine::Mesh& card = *layer->CardMesh();
        const int strands = static_cast<int>(layer->layerHairStrands.size());
        const auto layerIndices = createProceduralTrianglesIndices(card, strands, 0, offset);
        indices.insert(indices.end(), layerIndices.begin(), layerIndices.end());
        // Moves past the vertices of this layer. With a 4-vertex card and layers of 3 and 2
        // strands, the second layer starts at 12 and the offset ends at 20.
        offset += card.vertexCount() * strands;
    }
    TriangleIndexArray = std::move(indices);
}

std::vector<int> FurContainer::createProceduralTrianglesIndices(const engine::Mesh& mesh,
                                                                int hairStrandsCount, int /*skipStrandCount*/,
                                                                int offset) {
    const std::vector<int> card = mesh.triangles();
    std::vector<int> indices;
    // The clamp keeps a negative strand count from turning into a huge unsigned size; the loop
    // below then adds nothing.
    indices.reserve(card.size() * static_cast<std::size_t>(std::max(hairStrandsCount, 0)));
    for (int s = 0; s < hairStrandsCount; ++s) {
        // With offset 12 and a 4-vertex card, strand 1 starts at 16, so card index 2 becomes 18.
        const int first = offset + s * mesh.vertexCount();
        for (const int index : card) {
            indices.push_back(first + index);
        }
    }
    return indices;
}

// Sums the same product that initLodTriangleIndices adds to its offset. The two must stay in step,
// or indices could point past the last vertex.
int FurContainer::getCombinedVerticesCount() {
    int count = 0;
    for (const auto& layer : layerStrandsList) {
        count += layer->CardMesh()->vertexCount() * static_cast<int>(layer->layerHairStrands.size());
    }
    return std::max(count, 1);
}

// Replaces only the cards. If their vertex counts change, TriangleIndexArray stays on the old
// counts until it is built again.
void FurContainer::recreateCardMeshes() {
    for (const auto& layer : layerStrandsList) {
        layer->recreateCardMesh();
    }
}

int FurContainer::getLayerStrandsCount(int index) const {
    if (layerStrandsList.empty()) {
        return 0;
    }
    // The empty case has to return first, because std::clamp is undefined when the upper bound
    // (-1) is below the lower. With three layers, index 7 reads layer 2 and -1 reads layer 0.
    const int clamped = std::clamp(index, 0, static_cast<int>(layerStrandsList.size()) - 1);
    return static_cast<int>(layerStrandsList[static_cast<std::size_t>(clamped)]->layerHairStrands.size());
}

engine::ComputeBuffer FurContainer::getLayerStrandsBuffer(int index) const {
    return inRange(layerStrandsList, index)
               ? layerStrandsList[static_cast<std::size_t>(index)]->hairStrandsBuffer
               : engine::ComputeBuffer{};
}

void FurContainer::dispatchClumpsKernel(engine::ComputeShader& computeShader, int updateClumpsKernel,
                                        const engine::ComputeBuffer& sourceMesh) {
    for (const auto& layer : layerStrandsList) {
        const int rows = layer->cardMeshProperties.cardSubdivisionsY;
        const auto& levels = layer->clumpsModifiers;
        for (std::size_t j = 0; j < levels.size(); ++j) {
            // Level 0 works from the source mesh, and every later level is handed the one before
            // it, so the levels must be dispatched in ascending order.
            if (j == 0) {
                levels[j]->dispatchParentClumpKernel(computeShader, updateClumpsKernel, sourceMesh, rows);
            } else {
                levels[j]->dispatchChildClumpKernel(computeShader, updateClumpsKernel, *levels[j - 1], rows);
            }
        }
    }
}

void FurContainer::copyValuesFromComputeBufferToNativeObject() {
    for (const auto& layer : layerStrandsList) {
        layer->copyValuesFromComputeBufferToNativeObject();
    }
}

void FurContainer::copyClumpValuesFromComputeBufferToNativeObject() {
    for (const auto& layer : layerStrandsList) {
        for (const auto& clumpLevel : layer->clumpsModifiers) {
            clumpLevel->copyFromComputeBufferToNativeObject();
        }
    }
}

// Call this after starting a readback and before relying on the CPU arrays, which may otherwise
// still hold earlier values.
void FurContainer::waitForReadbacks() {
    for (const auto& layer : layerStrandsList) {
        layer->waitForReadbacks();
    }
}

void FurContainer::removeLayer(int index) {
    if (!inRange(layerStrandsList, index)) {
        return;
    }
    // Disposed explicitly because another shared_ptr may keep the layer object alive after it
    // leaves the list. The vertex ranges of later layers move down with the removal.
    layerStrandsList[static_cast<std::size_t>(index)]->dispose();
    layerStrandsList.erase(layerStrandsList.begin() + index);
}

void FurContainer::duplicateLayer(int index) {
    if (inRange(layerStrandsList, index)) {
        // The clone goes to the end, so existing layers keep their indices and vertex ranges.
        layerStrandsList.push_back(layerStrandsList[static_cast<std::size_t>(index)]->Clone());
    }
}

void FurContainer::removeClumpModifier(int layerIndex, int clumpIndex) {
    if (!inRange(layerStrandsList, layerIndex)) {
        return;
    }
    auto& levels = layerStrandsList[static_cast<std::size_t>(layerIndex)]->clumpsModifiers;
    if (inRange(levels, clumpIndex)) {
        levels[static_cast<std::size_t>(clumpIndex)]->dispose();
        // Removing level 0 promotes the next level: dispatchClumpsKernel then runs it as the
        // parent, from the source mesh.
        levels.erase(levels.begin() + clumpIndex);
    }
}

void FurContainer::disposeBuffers() {
    for (const auto& layer : layerStrandsList) {
        layer->dispose();
    }
}

void FurContainer::regenerateID() {
    // The hash of a fresh 128-bit identifier, offset by a fixed constant with 32-bit wrap-around.
    std::random_device random;
    const std::uint32_t hash = random() ^ random() ^ random() ^ random();
    // The sum is done unsigned because signed overflow would be undefined. The result may be
    // negative.
    id = static_cast<std::int32_t>(hash + static_cast<std::uint32_t>(-1324198676));
}

engine::Status FurContainer::saveToFile(const std::filesystem::path& file) const {
    return FurAssetFormat::save(*this, file);
}

engine::Status FurContainer::loadFromFile(const std::filesystem::path& file) {
    // Reading into a separate object is what protects this asset: a failure returns before the
    // first swap.
    FurContainer loaded;
    if (auto status = FurAssetFormat::load(file, loaded); !status) {
        return status;
    }
    // Only persisted fields are swapped. Listeners of recreateAll stay attached to this object,
    // and TriangleIndexArray is rebuilt by the next update().
    std::swap(id, loaded.id);
    std::swap(layerStrandsList, loaded.layerStrandsList);
    std::swap(furLods, loaded.furLods);
    std::swap(culledDistance, loaded.culledDistance);
    std::swap(groomContainerGuid, loaded.groomContainerGuid);
    std::swap(worldScale, loaded.worldScale);
    loaded.disposeBuffers(); // the replaced layers
    NeedsUpdate = true;
    return {};
}

} // namespace PlumoGroomingTool
