/*
 * Passes game-state changes, reads and questions on to an object made by a loaded shared library.
 * LoadModule goes from path to library, to its two entry points, to the object, and stops at the
 * first step that fails, with the reason kept in m_error. The forwarding methods test m_handler,
 * so they give neutral answers until a load succeeds.
 */
#include "core/online/TDllGameState.h"

#include "core/files/FilePaths.h"

#include <string>

namespace TS50 {

TDllGameState::TDllGameState(TModuleOpener open) : m_open(std::move(open)) {}

TDllGameState::~TDllGameState() {
    if (m_handler && m_destroy) m_destroy(m_handler);
    m_handler = nullptr;
    // The object's code lives in the library, so the object has to be destroyed before this.
    m_library.reset();
}

bool TDllGameState::Fail(const char* reason) {
    m_error = reason;
    return false;
}

bool TDllGameState::LoadModule(const str& path) {
    // A load that failed after the library opened also leaves m_library set, so a further call is
    // refused here.
    if (m_library) return Fail("a module is loaded already");
    const std::string text = path.CStr();
    // An absolute disk path is resolved as one ("::"); anything else through the prefixes.
    const str resolved = ResolvePath(text.starts_with("/") ? str(("::" + text).c_str()) : path, true);
    const std::string location = resolved.CStr();
    // Only a file on disk, named by its absolute path, can be loaded (not a pack member or a
    // memory block).
    if (location.empty() || location[0] != '/') return Fail("not a file on disk");
    const size_t slash = location.rfind('/');
    // The folder keeps its final slash: "/a/b.so" gives "/a/" and "b.so".
    const str folder(location.substr(0, slash + 1).c_str());
    const str fileName(location.substr(slash + 1).c_str());
    m_library = m_open ? m_open(folder, fileName) : nullptr;
    if (!m_library) return Fail("the library does not load");
    m_create = reinterpret_cast<TCreateHandlerFunc>(m_library->GetSymbol("CreateHandler"));
    m_destroy = reinterpret_cast<TDestroyHandlerFunc>(m_library->GetSymbol("DestroyHandler"));
    if (!m_create) return Fail("it has no \"CreateHandler\"");
    if (!m_destroy) return Fail("it has no \"DestroyHandler\"");
    m_handler = m_create();
    if (!m_handler) return Fail("\"CreateHandler\" made no handler");
    m_error = str();
    return true;
}

bool TDllGameState::OnStateSet(const str& key, const str& value) {
    return m_handler && m_handler->OnStateSet(key.CStr(), value.CStr());
}

str TDllGameState::FilterState(const str& key, const str& value) {
    if (!m_handler) return value;
    const char* filtered = m_handler->FilterState(key.CStr(), value.CStr());
    // A null answer from the module keeps the value unchanged.
    return filtered ? str(filtered) : value;
}

bool TDllGameState::QueryRestartMode() {
    return m_handler && m_handler->QueryRestartMode();
}

bool TDllGameState::QueryJumpToMenu() {
    return m_handler && m_handler->QueryJumpToMenu();
}

bool TDllGameState::QueryMuteGame() {
    return m_handler && m_handler->QueryMuteGame();
}

bool TDllGameState::QueryPauseGame() {
    return m_handler && m_handler->QueryPauseGame();
}

} // namespace TS50
