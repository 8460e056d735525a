// Writes a COLLADA document of one of the scenes built in code (tools/z3dwrite/Z3dScenes.h):
//   daewrite <scene> <file.dae> [meters per unit]
//   daewrite --list
#include "tools/daewrite/TDaeWriter.h"
#include "tools/z3dwrite/Z3dScenes.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace TS50;

// Exits with 0 on success, 1 when the file cannot be written and 2 for wrong arguments.
int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--list") {
        for (const std::string& name : Z3dSceneNames())
            std::printf("%s\n", name.c_str());
        return 0;
    }
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: daewrite <scene> <file.dae> [meters per unit] | daewrite --list\n");
        return 2;
    }
    const std::string scene = argv[1];
    bool known = false;
    // The name is checked against the list first, so MakeZ3dScene is only asked for a scene that
    // is listed.
    for (const std::string& name : Z3dSceneNames())
        known |= name == scene;
    // Text that is not a number reads as 0 and is turned down by the next check, whose negated
    // form also catches NaN. Trailing text is ignored: "0.01m" reads as 0.01.
    const float meter = argc == 4 ? std::strtof(argv[3], nullptr) : 1.0f;
    if (!known || !(meter > 0)) {
        std::fprintf(stderr,
                     "daewrite: no scene named %s, or a unit that is not positive (daewrite --list names the "
                     "scenes)\n",
                     scene.c_str());
        return 2;
    }
    TDaeWriter writer(meter);
    writer.AddScene(MakeZ3dScene(scene));
    if (!writer.Save(argv[2])) {
        std::fprintf(stderr, "daewrite: could not write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
