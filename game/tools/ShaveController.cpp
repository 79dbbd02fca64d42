/*
 * Shaving paints into private copies, so the material and mask the renderer started with stay
 * unchanged. Initialisation copies both and binds the writable mask; awake and onEnable each ask
 * for it, and a flag lets it run once per activation. Shave then edits the bound mask, and
 * onDisable sets the flag so that the next activation starts unshaved.
 */
#include "game/tools/ShaveController.h"

#include "engine/core/Find.h"
#include "engine/render/Material.h"
#include "engine/render/Texture2D.h"
#include "game/presentation/MenuManager.h"

#include <algorithm>
#include <cmath>

void ShaveController::awake() {
    InitController();
}

void ShaveController::onEnable() {
    InitController();
}

void ShaveController::onDisable() {
    needsInitialization = true;
    // Only a menu that is still there: never make one while the scene is torn down.
    if (engine::findObjectOfType<MenuManager>()) {
        MenuManager::instance()->ToggleChairRotatingButtons(false);
    }
}

void ShaveController::InitController() {
    if (!needsInitialization) {
        return;
    }
    needsInitialization = false;
    if (!furRenderer) {
        furRenderer = getComponent<PlumoGroomingTool::FurRenderer>();
    }
    if (furRenderer && furRenderer->material) {
        furRendMat = furRenderer->material->copy();
        furRenderer->material = furRendMat;
        // When `textureName` is the main texture itself, the copy carries the last writable mask: the
        // unshaved one stays the one taken before.
        const auto mainTexture = furRendMat->mainTexture();
        if (!mainTexture || mainTexture != temporaryMaskTexture) {
            originalMaskTexture = mainTexture;
        }
    }
    temporaryMaskTexture = originalMaskTexture ? originalMaskTexture->copy() : nullptr;
    if (furRendMat) {
        // Needed on every activation: after the first, the material copied above still refers to
        // the previous, shaved mask.
        furRendMat->setTexture(textureName, temporaryMaskTexture);
    }
    MenuManager::instance()->ToggleChairRotatingButtons(true);
}

void ShaveController::Shave(glm::vec2 pixelUV, int radius) {
    if (!originalMaskTexture || !temporaryMaskTexture) {
        return;
    }
    const int width = originalMaskTexture->width();
    const int height = originalMaskTexture->height();
    const int cx = static_cast<int>(std::floor(pixelUV.x * static_cast<float>(width)));
    const int cy = static_cast<int>(std::floor(pixelUV.y * static_cast<float>(height)));
    // The stamp stays inside the tile of its centre.
    const int tiles = std::max(atlasTiles, 1);
    // Texture coordinate 1 gives cx equal to width, one past the last pixel; the clamp still puts
    // it in the last tile.
    const int tileX = std::clamp(cx * tiles / width, 0, tiles - 1);
    const int tileY = std::clamp(cy * tiles / height, 0, tiles - 1);
    // Tile bounds win over the radius: with width 1024, 4 tiles, cx 300 and radius 60, tile 1
    // spans 256 to 511, so x runs from 256 to 360 instead of starting at 240.
    const int x0 = std::max(cx - radius, tileX * width / tiles);
    const int x1 = std::min(cx + radius, (tileX + 1) * width / tiles - 1);
    const int y0 = std::max(cy - radius, tileY * height / tiles);
    const int y1 = std::min(cy + radius, (tileY + 1) * height / tiles - 1);
    for (int j = y0; j <= y1; ++j) {
        for (int i = x0; i <= x1; ++i) {
            temporaryMaskTexture->setPixel(i, j, shavedColor);
        }
    }
    temporaryMaskTexture->apply();
}
