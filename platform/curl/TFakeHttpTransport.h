#pragma once

#include "core/online/THttpTransport.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace TS50 {

// A transport for tests: it records every request and answers the replies queued for it, in order,
// on the worker threads that ask. A reply can be held part of the way (before its first chunk, as
// while the body is sent, or after some chunks) until the request is cancelled or the test lets it
// go, so that tests can act while a worker is in the middle of a request.
class TFakeHttpTransport : public THttpTransport {
public:
    static constexpr size_t kNoHold = static_cast<size_t>(-1);

    struct TReply {
        int status = 200;
        std::string body;
        // The body arrives in chunks of this size (all at once when 0).
        size_t chunkSize = 0;
        // Anything but kCompleted fails the request before a byte arrives.
        THttpResult::TOutcome outcome = THttpResult::kCompleted;
        // The reply waits after this many chunks until cancelled or let go.
        size_t holdAfterChunks = kNoHold;
    };

    // A request finds the reply queued first; with none queued it fails.
    void Queue(TReply reply);
    std::vector<THttpRequest> Requests() const;
    // Waits until this many requests have arrived (a minute at most, which only a hung run reaches);
    // false when they did not.
    bool WaitForRequests(size_t count) const;
    // Waits until this many requests are held (as long); false when they were not.
    bool WaitForHeld(int count = 1) const;
    // Lets every held reply go on.
    void LetGo();
    // Requests being performed now, and those that ended because they were cancelled.
    int Running() const;
    int Cancelled() const;

    THttpResult Perform(const THttpRequest& request, THttpReceiver& receiver) override;

private:
    // Waits until let go (true) or cancelled (false).
    bool Hold(const THttpReceiver& receiver);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::deque<TReply> m_replies;
    std::vector<THttpRequest> m_requests;
    int m_running = 0;
    int m_held = 0;
    int m_cancelled = 0;
    unsigned m_letGo = 0;
};

} // namespace TS50
