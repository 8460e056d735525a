/*
 * Plays scripted replies to worker threads calling Perform while a test thread queues them, waits
 * for a stage to be reached and releases held ones. One mutex guards the queue, the request log
 * and the counters; one condition variable announces arrivals, holds, releases and endings.
 * Perform does not wait for a reply to be queued, so Queue has to come before the request that
 * should take it.
 */
#include "platform/curl/TFakeHttpTransport.h"

#include <algorithm>
#include <chrono>

namespace TS50 {

namespace {
// Only a hung run waits this long: a busy machine's worker threads arrive well within it.
constexpr auto kPatience = std::chrono::seconds(60);
// A cancel sends no notification here, so this interval bounds how late a held reply notices it.
constexpr auto kCancelCheck = std::chrono::milliseconds(1);
} // namespace

void TFakeHttpTransport::Queue(TReply reply) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_replies.push_back(std::move(reply));
}

std::vector<THttpRequest> TFakeHttpTransport::Requests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

// Counts requests since construction, as the log is not emptied between calls.
bool TFakeHttpTransport::WaitForRequests(size_t count) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, kPatience, [&] { return m_requests.size() >= count; });
}

bool TFakeHttpTransport::WaitForHeld(int count) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, kPatience, [&] { return m_held >= count; });
}

// A count instead of a flag: it frees the replies holding now, while one that starts to hold later
// waits for the next call.
void TFakeHttpTransport::LetGo() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_letGo;
    m_changed.notify_all();
}

int TFakeHttpTransport::Running() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_running;
}

int TFakeHttpTransport::Cancelled() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_cancelled;
}

bool TFakeHttpTransport::Hold(const THttpReceiver& receiver) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const unsigned letGo = m_letGo;
    ++m_held;
    m_changed.notify_all();
    // The receiver's flag is not ours to wait on: look at it often.
    while (m_letGo == letGo && !receiver.IsCancelled())
        m_changed.wait_for(lock, kCancelCheck);
    --m_held;
    // When both happened, being let go wins; Perform still looks for a cancel before the next
    // chunk.
    return m_letGo != letGo;
}

THttpResult TFakeHttpTransport::Perform(const THttpRequest& request, THttpReceiver& receiver) {
    TReply reply;
    bool answered = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(request);
        // Each return below goes through finish, which takes this back.
        ++m_running;
        if (!m_replies.empty()) {
            reply = std::move(m_replies.front());
            m_replies.pop_front();
            answered = true;
        }
        m_changed.notify_all();
    }
    THttpResult result;
    auto finish = [&](THttpResult::TOutcome outcome) {
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_running;
        if (outcome == THttpResult::kCancelled) ++m_cancelled;
        m_changed.notify_all();
        result.outcome = outcome;
        return result;
    };
    if (!answered) {
        result.errorText = "no reply queued";
        return finish(THttpResult::kFailed);
    }
    // A reply queued as kCancelled ends here too, and finish counts it as cancelled.
    if (reply.outcome != THttpResult::kCompleted) {
        result.errorCode = reply.outcome == THttpResult::kTimedOut ? 28 : 7;
        return finish(reply.outcome);
    }
    result.httpStatus = reply.status;
    // A body of 10 with chunks of 4 arrives as 4, 4 and 2.
    const size_t chunk = reply.chunkSize ? reply.chunkSize : std::max<size_t>(reply.body.size(), 1);
    size_t chunks = 0;
    for (size_t at = 0;; at += chunk) {
        // Tested before the end of the body, so a hold after the last chunk still happens: with
        // three chunks, 3 holds just before completion.
        if (chunks == reply.holdAfterChunks && !Hold(receiver)) return finish(THttpResult::kCancelled);
        if (at >= reply.body.size()) break;
        if (receiver.IsCancelled()) return finish(THttpResult::kCancelled);
        const size_t size = std::min(chunk, reply.body.size() - at);
        if (!receiver.Receive(reply.body.data() + at, size)) return finish(THttpResult::kFailed);
        ++chunks;
    }
    return finish(THttpResult::kCompleted);
}

} // namespace TS50
