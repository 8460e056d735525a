// Seeds for the COLLADA harness: the writer's scenes (in meters and in centimetres), the importer
// tests' hand-written skinned quad and a document nested deeper than the XML reader's stack allows;
// the small hostile documents are in seeds/.
#include "fuzz/support/FuzzDeepXmlSeed.h"
#include "tools/daewrite/TDaeWriter.h"
#include "tools/z3dwrite/Z3dScenes.h"

#include <filesystem>
#include <string>

using namespace TS50;

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string folder = argv[1];
    for (const std::string& scene : Z3dSceneNames()) {
        for (const float meter : {1.0f, 0.01f}) {
            TDaeWriter writer(meter);
            writer.AddScene(MakeZ3dScene(scene));
            if (!writer.Save(folder + "/" + scene + (meter == 1.0f ? "" : "-cm") + ".dae")) return 1;
        }
    }
    std::filesystem::copy_file(TS_DAE_FIXTURE, folder + "/skinned-quad.dae");
    return WriteDeepXmlSeed(folder, "deep-nesting.dae", "<COLLADA>") ? 0 : 1;
}
