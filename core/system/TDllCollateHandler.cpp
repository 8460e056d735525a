/*
 * Finds a collation function in a dynamically loaded library and keeps module and function pointer
 * together in one handler, so the code behind the pointer stays loaded while the handler lives.
 */
#include "core/system/TDllCollateHandler.h"

#include <utility>

namespace TS50 {

const char* const kCollateLibraryName = "hvlocale.so";

TDllCollateHandler::TDllCollateHandler(std::unique_ptr<TLibraryModule> module, TCollateFunc compare)
    : m_module(std::move(module)), m_compare(compare) {}

TDllCollateHandler::~TDllCollateHandler() = default;

std::unique_ptr<TDllCollateHandler> FindDllCollateHandler(const str& programFolder,
                                                          const TLibraryOpener& open) {
    if (!open) return nullptr;
    str folder = programFolder;
    // An empty folder stays empty, since a lone slash would mean the root.
    if (!folder.IsEmpty() && folder.CStr()[folder.ByteLength() - 1] != '/') folder += "/";
    std::unique_ptr<TLibraryModule> module = open(folder, kCollateLibraryName);
    // Tried only when the first open fails; a library that loads without the symbol ends the
    // search.
    if (!module) module = open(folder + "assets/", kCollateLibraryName);
    if (!module) return nullptr;
    auto compare = reinterpret_cast<TCollateFunc>(module->GetSymbol("hvCollate"));
    if (!compare) return nullptr; // the library goes with the module
    return std::make_unique<TDllCollateHandler>(std::move(module), compare);
}

} // namespace TS50
