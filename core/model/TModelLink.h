#pragma once

#include "core/system/TModelSubsystem.h"

namespace TS50 {

class TAssetManager;

// The 3D layer as the platform wires it: the asset manager's ".z3d" and ".dae" names and their
// "<" parts go to the 3D containers, and the container messages' library is shut down as the
// program ends.
class TModelLink : public TModelSubsystem {
public:
    // Containers for ".z3d" and ".dae" files; a "<name>" part after a container's name is the
    // object of that name in it (TContainerFile::FindObject). Effect messages build the 3D effects
    // from then on.
    static void RegisterAssetTypes(TAssetManager& assets);

    void ShutdownMessageLibrary() override;
};

} // namespace TS50
