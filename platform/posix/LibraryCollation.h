#pragma once

#include "core/base/str.h"
#include "core/system/TDllCollateHandler.h"

#include <memory>
#include <string>

namespace TS50 {

// Opens a library from a folder through dlopen, with TDynamicLibrary's folder checks.
std::unique_ptr<TLibraryModule> OpenLibraryModule(const str& folder, const str& fileName);

// The collation handler found in the folder, or null.
std::unique_ptr<TDllCollateHandler> FindLibraryCollation(const str& programFolder);

// Makes the engine string look for the collation library in the program folder on its first
// comparison; the handler found is kept until the process ends.
void InstallLibraryCollation(const std::string& programFolder);

} // namespace TS50
