// plumo-view: shows a glTF model with a camera framing it and a light, in a window or headless.
#include "Viewer.h"

int main(int argc, char** argv) {
    Viewer viewer;
    // Further options add a hook here: viewer.addHook(std::make_unique<...>());
    return viewer.run(argc, argv);
}
