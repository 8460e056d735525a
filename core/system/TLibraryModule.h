#pragma once

namespace TS50 {

// A shared library the platform has loaded; unloaded when destroyed.
class TLibraryModule {
public:
    virtual ~TLibraryModule() = default;
    // The address of an exported symbol, or null.
    virtual void* GetSymbol(const char* name) const = 0;
};

} // namespace TS50
