/*
 * Sends fixed messages to the engine log, each at its own severity, and leaves it to the caller to
 * decide when a message is due.
 */
#include "PlumoGroomingTool/runtime/ErrorLogger.h"

#include "engine/core/Application.h"
#include "engine/core/Log.h"

namespace PlumoGroomingTool {

void ErrorLogger::logNoColliders() {
    engine::Log::info("Please assign all collider slots. Collision detection disabled.");
}

void ErrorLogger::logRemoveFurCreator() {
    engine::Log::warning(
        "Plumo: Please remove the FurCreator scripts in final builds to avoid allocating extra memory.");
}

void ErrorLogger::logNoCurvesFound() {
    engine::Log::info("Plumo error: The Alembic object dit not contain any curves.");
}

void ErrorLogger::logNoCamera() {
    // Without a current application the call stays silent, so a camera search made outside a
    // running application logs no error.
    if (engine::Application::current() != nullptr) {
        engine::Log::error("Plumo error: Could not find a Main Camera in your scene. Please assign one in "
                           "FurRenderer->Lod Camera, or add the MainCamera tag to you camera.");
    }
}

} // namespace PlumoGroomingTool
