#pragma once

#include <cstddef>
#include <limits>
#include <string>

namespace TS50 {

// One HTTP or HTTPS exchange as the online services hand it to the transport. Plain values only:
// the request crosses to a worker thread.
struct THttpRequest {
    std::string url;
    bool post = false;
    // The form-encoded parameters of a POST, and their content type.
    std::string body;
    std::string contentType = "application/x-www-form-urlencoded";
    std::string userAgent;
    // Every request ends by itself: the time allowed to connect, and for the whole exchange.
    int connectTimeoutMs = 10000;
    int totalTimeoutMs = 30000;
    // The certificate authorities trusted for https, in place of the system's; empty for the
    // system's. Certificates are always verified.
    std::string caFile;
    // The most body bytes the reply may have: a reply that declares a longer body fails before
    // its body is read (kTooLarge); the receiver stops one that turns out longer.
    size_t maxReplyBytes = std::numeric_limits<size_t>::max();
};

// Takes the reply body as it arrives, on the thread that performs the request.
class THttpReceiver {
public:
    virtual ~THttpReceiver() = default;
    // False stops the exchange (the bytes cannot be kept).
    virtual bool Receive(const char* data, size_t size) = 0;
    // Asked between chunks and while the exchange waits: true ends it soon after.
    virtual bool IsCancelled() const = 0;
};

struct THttpResult {
    enum TOutcome { kCompleted, kFailed, kTimedOut, kCancelled, kTooLarge };
    TOutcome outcome = kFailed;
    // The reply's status code, once a reply began (0 before).
    int httpStatus = 0;
    // The transport's own error number and text, for the log.
    int errorCode = 0;
    std::string errorText;
};

// Performs HTTP requests, one call per request. Called from several worker threads at once.
class THttpTransport {
public:
    virtual ~THttpTransport() = default;
    // Blocks until the exchange completes, fails, times out or is cancelled.
    virtual THttpResult Perform(const THttpRequest& request, THttpReceiver& receiver) = 0;
};

} // namespace TS50
