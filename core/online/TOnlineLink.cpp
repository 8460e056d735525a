/*
 * Keeps a process-wide pointer to the newest link, through which other code reaches the transport
 * and the library opener without being handed them. A link installs itself on construction and
 * puts the one before it back on destruction; the other methods pass platform requests on to the
 * metrics and plug-in classes.
 */
#include "core/online/TOnlineLink.h"

#include "core/base/TTraceLog.h"
#include "core/online/ComputerId.h"
#include "core/online/TDllGameState.h"
#include "core/online/TMetricsPost.h"
#include "core/online/TTallylineHandler.h"

#include <atomic>
#include <random>

namespace TS50 {

namespace {
std::atomic<TOnlineLink*> gCurrent{nullptr};
} // namespace

TOnlineLink::TOnlineLink(THttpTransport& transport, TLibraryOpener openLibrary)
    : m_transport(transport), m_openLibrary(std::move(openLibrary)), m_previous(gCurrent.exchange(this)) {}

TOnlineLink::~TOnlineLink() {
    TOnlineLink* self = this;
    // Swaps only if this link is still current, so a newer one is left in place. With A made
    // before B, destroying B makes A current again.
    gCurrent.compare_exchange_strong(self, m_previous);
}

TOnlineLink* TOnlineLink::PeekCurrent() {
    return gCurrent.load();
}

std::unique_ptr<TLibraryModule> TOnlineLink::OpenLibrary(const str& folder, const str& fileName) const {
    return m_openLibrary ? m_openLibrary(folder, fileName) : nullptr;
}

str TOnlineLink::MakeComputerId() {
    uint8_t bytes[8] = {};
    // A failed read may leave the bytes partly filled; the loop then overwrites all eight.
    if (!m_readAdapter || !m_readAdapter(bytes)) {
        // A fresh GUID's first bytes.
        std::random_device random;
        for (uint8_t& byte : bytes)
            byte = static_cast<uint8_t>(random());
    }
    return ComputerIdFromBytes(bytes);
}

std::unique_ptr<TGameStateHandler> TOnlineLink::CreateMetricsHandler() {
    return std::make_unique<TTallylineHandler>();
}

std::unique_ptr<TGameStateHandler> TOnlineLink::LoadPlugin(const str& path) {
    auto module = std::make_unique<TDllGameState>(m_openPlugin ? m_openPlugin : m_openLibrary);
    if (!module->LoadModule(path)) {
        TraceLog(str::Printf("Plug-in module %s not loaded: %s", path.CStr(), module->GetError().CStr()));
        return nullptr;
    }
    TraceLog(str::Printf("Plug-in module %s loaded.", path.CStr()));
    return module;
}

bool TOnlineLink::IsMetricsPostEnabled() {
    return TMetricsPost::IsMetricsPostEnabled(false);
}

void TOnlineLink::PostMetrics() {
    TMetricsPost::PostAtExit();
}

} // namespace TS50
