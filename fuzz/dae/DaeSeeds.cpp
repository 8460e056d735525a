// Seeds for the COLLADA harness: the writer's scenes (in meters and in centimetres), the importer
// tests' hand-written skinned quad, a document nested deeper than the XML reader's stack allows, one
// with an element of 40,000 attributes and, at the bound, one holding 64 kB of elements of as many
// attributes as one may have; the small hostile documents are in seeds/.
#include "core/system/XmlText.h"
#include "fuzz/support/FuzzDeepXmlSeed.h"
#include "fuzz/support/FuzzSeedFile.h"
#include "tests/core/system/HostileXml.h"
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
    const auto collada = [](const std::string& inside) {
        return "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\"><asset/>" +
               inside + "</COLLADA>";
    };
    const std::string full = hostile::ElementWithAttributes(kXmlMaxAttributes);
    const bool written =
        WriteDeepXmlSeed(folder, "deep-nesting.dae", "<COLLADA>") &&
        WriteSeedFile(folder, "attributes-40000.dae",
                      collada(hostile::ElementWithAttributes(40000, "extra"))) &&
        WriteSeedFile(folder, "attributes-at-bound-64k.dae",
                      collada("<extra>" + hostile::Repeated(full, 64 * 1024 / full.size()) + "</extra>"));
    return written ? 0 : 1;
}
