#pragma once

#include "core/base/str.h"
#include "core/system/TDllCollateHandler.h"

#include <memory>
#include <string>

namespace TS50 {

// The collation handler found in the folder (or its "assets/" folder), or null. The library is
// opened by OpenProtectedLibrary: one that others could change is refused, and the refusal logged.
std::unique_ptr<TDllCollateHandler> FindLibraryCollation(const str& programFolder);

// Makes the engine string look for the collation library in the program folder on its first
// comparison; the handler found is kept until the process ends.
void InstallLibraryCollation(const std::string& programFolder);

} // namespace TS50
