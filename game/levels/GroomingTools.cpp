/*
 * Finds the tools through their interface, so callers need not name the implementing component.
 */
#include "game/levels/GroomingTools.h"

#include "engine/core/Find.h"

GroomingTools* GroomingTools::find() {
    return engine::findObjectOfType<GroomingTools>();
}
