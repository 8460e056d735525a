// Writes a .z3d file of one of the scenes built in code (Z3dScenes.h):
//   z3dwrite <scene> <file.z3d>
//   z3dwrite --list
#include "tools/z3dwrite/TZ3dWriter.h"
#include "tools/z3dwrite/Z3dScenes.h"

#include <cstdio>
#include <string>

using namespace TS50;

// Exits with 0 on success, 2 for wrong arguments or an unknown scene, and 1 if the file could not
// be saved.
int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--list") {
        for (const std::string& name : Z3dSceneNames())
            std::printf("%s\n", name.c_str());
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: z3dwrite <scene> <file.z3d> | z3dwrite --list\n");
        return 2;
    }
    const std::string scene = argv[1];
    // The name is checked against the list first because MakeZ3dScene answers an unknown one with
    // an empty scene, not an error; without this a typing slip would still produce a file.
    bool known = false;
    for (const std::string& name : Z3dSceneNames())
        known |= name == scene;
    if (!known) {
        std::fprintf(stderr, "z3dwrite: no scene named %s (z3dwrite --list names them)\n", scene.c_str());
        return 2;
    }
    TZ3dWriter writer;
    MakeZ3dScene(scene).WriteTo(writer);
    if (!writer.Save(argv[2])) {
        std::fprintf(stderr, "z3dwrite: could not write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
