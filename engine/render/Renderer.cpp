/*
 * Keeps the material list and tells shared materials from the renderer's own copy by comparing the
 * first slot with `ownMaterial_`. Replacing the first material therefore needs no extra
 * bookkeeping: the next `material()` call sees the mismatch and copies again.
 */
#include "engine/render/Renderer.h"

#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "engine/render/RenderPipeline.h"

namespace engine {

std::shared_ptr<Material> Renderer::sharedMaterial() const {
    return materials_.empty() ? nullptr : materials_.front();
}

void Renderer::setSharedMaterial(std::shared_ptr<Material> material) {
    if (materials_.empty()) {
        materials_.push_back(std::move(material));
    } else {
        materials_.front() = std::move(material);
    }
}

std::shared_ptr<Material> Renderer::material() {
    const std::shared_ptr<Material> first = sharedMaterial();
    if (!first || first == ownMaterial_) {
        return first;
    }
    ownMaterial_ = first->copy();
    ownMaterial_->name = first->name + " (Instance)";
    // The copy takes the first slot, so drawing uses it and the shared original stays unchanged.
    // The slot exists, as `first` was not null.
    materials_.front() = ownMaterial_;
    return ownMaterial_;
}

void Renderer::setMaterial(std::shared_ptr<Material> material) {
    // Recorded as own before the move empties `material`; this match is what stops `material()`
    // from copying it.
    ownMaterial_ = material;
    setSharedMaterial(std::move(material));
}

void Renderer::setSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
    materials_ = std::move(materials);
}

int Renderer::layer() const {
    return gameObject().layer();
}

glm::mat4 Renderer::drawMatrix() const {
    return transform().localToWorldMatrix();
}

void Renderer::prepareFrame(const std::vector<Camera*>&) {}

void Renderer::awake() {
    RenderPipeline::install();
}

} // namespace engine
