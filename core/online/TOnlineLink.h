#pragma once

#include "core/base/str.h"
#include "core/system/TLibraryModule.h"
#include "core/system/TOnlineSubsystem.h"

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

    TOnlineLink(THttpTransport& transport, TLibraryOpener openLibrary);
    ~TOnlineLink() override;
    TOnlineLink(const TOnlineLink&) = delete;
    TOnlineLink& operator=(const TOnlineLink&) = delete;

    // The link made last that still lives, or null.
    static TOnlineLink* PeekCurrent();

    THttpTransport& GetTransport() const { return m_transport; }
    std::unique_ptr<TLibraryModule> OpenLibrary(const str& folder, const str& fileName) const;

    // The usage-metrics handler, plug-in modules and the computer id come with the usage metrics
    // and the plug-ins; until then there are none and the id is empty.
    str MakeComputerId() override;
    std::unique_ptr<TGameStateHandler> CreateMetricsHandler() override;
    std::unique_ptr<TGameStateHandler> LoadPlugin(const str& path) override;
    // Whether the metrics may be posted, from the settings and the post settings on disk.
    bool IsMetricsPostEnabled() override;
    // Downloads the post settings and, when they still allow it, posts the metrics file.
    void PostMetrics() override;

private:
    THttpTransport& m_transport;
    TLibraryOpener m_openLibrary;
    TOnlineLink* m_previous;
};

} // namespace TS50
