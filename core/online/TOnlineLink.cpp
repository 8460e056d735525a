#include "core/online/TOnlineLink.h"

#include "core/online/TMetricsPost.h"

#include <atomic>

namespace TS50 {

namespace {
std::atomic<TOnlineLink*> gCurrent{nullptr};
} // namespace

TOnlineLink::TOnlineLink(THttpTransport& transport, TLibraryOpener openLibrary)
    : m_transport(transport), m_openLibrary(std::move(openLibrary)), m_previous(gCurrent.exchange(this)) {}

TOnlineLink::~TOnlineLink() {
    TOnlineLink* self = this;
    gCurrent.compare_exchange_strong(self, m_previous);
}

TOnlineLink* TOnlineLink::PeekCurrent() {
    return gCurrent.load();
}

std::unique_ptr<TLibraryModule> TOnlineLink::OpenLibrary(const str& folder, const str& fileName) const {
    return m_openLibrary ? m_openLibrary(folder, fileName) : nullptr;
}

str TOnlineLink::MakeComputerId() {
    return str();
}

std::unique_ptr<TGameStateHandler> TOnlineLink::CreateMetricsHandler() {
    return nullptr;
}

std::unique_ptr<TGameStateHandler> TOnlineLink::LoadPlugin(const str&) {
    return nullptr;
}

bool TOnlineLink::IsMetricsPostEnabled() {
    return TMetricsPost::IsMetricsPostEnabled(false);
}

void TOnlineLink::PostMetrics() {
    if (TMetricsPost::IsMetricsPostEnabled(true)) TMetricsPost::PostMetrics();
}

} // namespace TS50
