// plumo-view: shows a glTF model with a camera framing it and a light, in a window or headless.
#include "FurOption.h"
#include "HairOption.h"
#include "Viewer.h"
#include "apps/CommandLine.h"

int main(int argc, char** argv) {
    const plumo::apps::ToolLog toolLog;
    Viewer viewer;
    viewer.addHook(std::make_unique<FurOption>());
    viewer.addHook(std::make_unique<HairOption>());
    return viewer.run(argc, argv);
}
