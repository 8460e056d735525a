#pragma once

namespace TS50 {

// Any object a graphics device makes. Device objects are held through shared pointers and released
// when the last reference goes; shaders, vertex declarations and queries are used only through the
// device that made them.
class TGfxResource {
public:
    virtual ~TGfxResource() = default;
};

} // namespace TS50
