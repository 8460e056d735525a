#pragma once

#include "core/base/str.h"
#include "core/system/TLibraryModule.h"

#include <functional>
#include <memory>

namespace TS50 {

// A locale collation library placed beside the program: it exports "hvCollate", which compares
// two zero-terminated UTF-8 texts like strcmp. The handler owns the loaded library.
class TDllCollateHandler {
public:
    TDllCollateHandler(std::unique_ptr<TLibraryModule> module, TCollateFunc compare);
    virtual ~TDllCollateHandler();
    TDllCollateHandler(const TDllCollateHandler&) = delete;
    TDllCollateHandler& operator=(const TDllCollateHandler&) = delete;

    int Compare(const char* a, const char* b) const { return m_compare(a, b); }
    TCollateFunc GetFunction() const { return m_compare; }

private:
    std::unique_ptr<TLibraryModule> m_module;
    TCollateFunc m_compare;
};

// Loads a library file (a plain name) from a folder; null when it does not load.
using TLibraryOpener = std::function<std::unique_ptr<TLibraryModule>(const str& folder, const str& fileName)>;

// The library file name on this system (the ".dll" of the name becomes the platform's suffix).
extern const char* const kCollateLibraryName;

// Looks for the collation library in the program folder, then in its "assets" folder; null when
// neither loads or the library lacks "hvCollate".
std::unique_ptr<TDllCollateHandler> FindDllCollateHandler(const str& programFolder,
                                                          const TLibraryOpener& open);

} // namespace TS50
