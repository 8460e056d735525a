// Asset lists ("assets.csv"): the input is the list, loaded whole for the ungrouped rows and row by
// row for the group "g", whose assets are then dropped again. No asset file exists, so every row
// only names things; folder rows walk the file index. Names stay unique, and a dropped group
// leaves nothing of itself behind.
#include "fuzz/support/FuzzCost.h"
#include "fuzz/support/FuzzEnvironment.h"
#include "fuzz/support/FuzzInputFile.h"
#include "game/assets/KGameAsset.h"
#include "game/assets/KGameLibrary.h"

#include <cstdint>
#include <cstdlib>

using namespace TS50;

int FuzzOneInput(const uint8_t* data, size_t size) {
    FuzzEnvironment::Prepare();
    FuzzInputFile input("assets.csv", data, size);
    KGameLibrary library;
    library.Load("assets.csv", "");
    library.BeginLoad("assets.csv", "g");
    size_t rows = 0;
    while (library.LoadNext("assets.csv", "g"))
        if (++rows > size + 1) std::abort();
    for (const auto& [name, asset] : *library.GetAssets())
        if (!asset || !(asset->GetName() == name)) std::abort();
    library.UnloadGroup("g");
    for (const auto& entry : *library.GetAssets())
        if (entry.second->GetGroup() == str("g")) std::abort();
    library.RebuildResources();
    return 0;
}
