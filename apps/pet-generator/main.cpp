// pet-generator: writes the pets' glTF models and their fur and groom assets, authored from the pets' groom
// scripts, into a folder; the build runs it.
#include "apps/CommandLine.h"
#include "content/pets/PetFiles.h"

#include <CLI/CLI.hpp>
#include <iostream>

int main(int argc, char** argv) {
    CLI::App app("Writes the pets' models (NAME.glb) and fur and groom assets (NAME.fur, NAME.groom).");
    std::string folder = content::PetFiles::directory().string();
    app.add_option("--out", folder, "Folder to write the files to");
    plumo::apps::addVersionFlag(app, "pet-generator");
    if (const auto status = plumo::apps::parseCommandLine(app, argc, argv)) {
        return *status;
    }
    for (const content::PetBlueprint& pet :
         {content::PetBlueprint::dog(), content::PetBlueprint::elephant(), content::PetBlueprint::cat()}) {
        if (const engine::Status status = content::PetFiles::write(pet, folder); !status.ok()) {
            std::cerr << "pet-generator: " << pet.name << ": " << status.error() << '\n';
            return 1;
        }
    }
    return 0;
}
