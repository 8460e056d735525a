// Draw-specification files: the input is "drawspecification.xml" and, after a line of four dashes,
// an included file "part.xml" (<includes><i>part</i></includes>). The store loads them, a small
// entity tree takes its specifications, and a save runs over both files (the input files live in
// memory, so nothing is written). Entities whose names the store holds stand at their positions.
#include "fuzz/support/FuzzCost.h"
#include "fuzz/support/FuzzEnvironment.h"
#include "fuzz/support/FuzzInputFile.h"
#include "game/framework/KDataDrawSpecification.h"
#include "game/framework/KEntityDisplay.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

using namespace TS50;

int FuzzOneInput(const uint8_t* data, size_t size) {
    FuzzEnvironment::Prepare();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t split = text.find("\n----\n");
    if (split == std::string_view::npos) split = size;
    const size_t rest = split < size ? split + 6 : size;
    FuzzInputFile main("drawspecification.xml", data, split);
    FuzzInputFile part("part.xml", data + rest, size - rest);

    std::shared_ptr<KDataDrawSpecification> store = KDataDrawSpecification::GetInstance();
    store->LoadFile("drawspecification.xml", true);

    auto root = std::make_shared<KEntityDisplay>();
    for (const char* name : {"a", "b", "btnPlay", ""}) {
        auto child = std::make_shared<KEntityDisplay>();
        child->SetName(name);
        root->AddChild(child, 0);
    }
    store->ApplyToTree(root);
    // An entity without a name takes no specification, even when one has the empty id.
    for (const auto& entry : *root->GetChildren())
        if (!entry.second->GetName().IsEmpty() && store->HasSpecification(entry.second->GetName()) &&
            float(store->GetSpecification(entry.second->GetName()).positionX) !=
                entry.second->GetPosition().x)
            std::abort();
    store->SaveFiles("drawspecification.xml", root);
    return 0;
}
