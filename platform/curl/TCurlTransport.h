#pragma once

#include "core/online/THttpTransport.h"

#include <atomic>
#include <mutex>

namespace TS50 {

// HTTP and HTTPS through libcurl: one easy handle per request, driven on the calling worker
// thread. Only http and https addresses are followed, redirects are not; certificates and host
// names of https servers are always verified; every request has its connect and total time-outs
// and notices a cancel within a few milliseconds, also while it waits for a silent server; a reply
// that declares a body longer than the request allows is refused before it is read.
class TCurlTransport : public THttpTransport {
public:
    // libcurl is initialised for the process at the first request, on whichever worker makes it:
    // a start that sends nothing does not pay for it.
    TCurlTransport();
    ~TCurlTransport() override;
    TCurlTransport(const TCurlTransport&) = delete;
    TCurlTransport& operator=(const TCurlTransport&) = delete;

    THttpResult Perform(const THttpRequest& request, THttpReceiver& receiver) override;

private:
    bool Initialised();

    std::once_flag m_initOnce;
    std::atomic<bool> m_initialised{false};
};

} // namespace TS50
