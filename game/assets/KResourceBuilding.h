#pragma once

namespace TS50 {

// An object whose contents are built from resources (laid-out texts, looked-up assets) and can
// be built again, for one after the renderer has lost its textures.
class KResourceBuilding {
public:
    virtual void RebuildResources() = 0;

protected:
    ~KResourceBuilding() = default;
};

} // namespace TS50
