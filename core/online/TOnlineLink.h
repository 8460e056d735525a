#pragma once

#include "core/base/str.h"
#include "core/system/TLibraryModule.h"
#include "core/system/TOnlineSubsystem.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace TS50 {

class THttpTransport;

// The online services as the platform drives them (post settings and the exit metrics post), and
// what the online services need of the platform: the HTTP transport and a way to load a library
// from a folder. The composition root makes one with the real transport; tests make one with a
// fake. While it lives it is the current link, which HTTP requests and the high-score client use.
class TOnlineLink : public TOnlineSubsystem {
public:
    // Loads a library (a plain file name) from a folder; null when it does not load.
    using TLibraryOpener =
        std::function<std::unique_ptr<TLibraryModule>(const str& folder, const str& fileName)>;
    // The first network adapter's hardware address, padded with zeros to 8 bytes; false when the
    // machine has none.
    using TAdapterReader = std::function<bool(uint8_t (&address)[8])>;

    TOnlineLink(THttpTransport& transport, TLibraryOpener openLibrary);
    ~TOnlineLink() override;
    TOnlineLink(const TOnlineLink&) = delete;
    TOnlineLink& operator=(const TOnlineLink&) = delete;

    // The link made last that still lives, or null.
    static TOnlineLink* PeekCurrent();

    THttpTransport& GetTransport() const { return m_transport; }
    std::unique_ptr<TLibraryModule> OpenLibrary(const str& folder, const str& fileName) const;

    // Plug-in modules load through their own opener (by default the library opener), which may
    // hold them to stricter rules than other libraries.
    void SetPluginOpener(TLibraryOpener open) { m_openPlugin = std::move(open); }
    void SetAdapterReader(TAdapterReader read) { m_readAdapter = std::move(read); }

    // From the adapter's address, or from random bytes (a new id every run) without one.
    str MakeComputerId() override;
    // A TTallylineHandler.
    std::unique_ptr<TGameStateHandler> CreateMetricsHandler() override;
    // A TDllGameState over the module at the path; every load and refusal is logged.
    std::unique_ptr<TGameStateHandler> LoadPlugin(const str& path) override;
    // Whether the metrics may be posted, from the settings and the post settings on disk.
    bool IsMetricsPostEnabled() override;
    // Downloads the post settings and, when they still allow it, posts the metrics file, within
    // the exit's bound (TMetricsPost::kExitWaitMs).
    void PostMetrics() override;

private:
    THttpTransport& m_transport;
    TLibraryOpener m_openLibrary;
    TLibraryOpener m_openPlugin;
    TAdapterReader m_readAdapter;
    TOnlineLink* m_previous;
};

} // namespace TS50
