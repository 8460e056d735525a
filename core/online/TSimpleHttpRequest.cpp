/*
 * Performs one request on its own thread and turns the transport's result into a final state.
 * Launch starts Run on a worker, the transport feeds Receive, and Finish settles the files, the
 * log and the reader before Run publishes the state. That release store, paired with the acquire
 * in GetState, lets the owner read m_reply without a lock. A process-wide registry holds the
 * workers so that they can be joined.
 */
#include "core/online/TSimpleHttpRequest.h"

#include "core/base/TTraceLog.h"

#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace TS50 {

namespace {

// Every worker thread, so that none outlives the process's statics: finished ones are joined when
// the next request starts, running ones are cancelled and joined at exit.
class TWorkerRegistry {
public:
    ~TWorkerRegistry() { CancelAndJoinAll(); }

    void Add(std::thread thread, std::shared_ptr<TSimpleHttpRequest> request,
             std::shared_ptr<std::atomic<bool>> ended) {
        // Ended workers are taken out under the lock and joined after it is released, so a join
        // holds up no other caller of the registry.
        std::vector<TWorker> finished;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (auto it = m_workers.begin(); it != m_workers.end();) {
                if (it->ended->load(std::memory_order_acquire)) {
                    finished.push_back(std::move(*it));
                    it = m_workers.erase(it);
                } else {
                    ++it;
                }
            }
            m_workers.push_back({std::move(thread), std::move(request), std::move(ended)});
        }
        for (TWorker& worker : finished)
            worker.thread.join();
    }

    void CancelAndJoinAll() {
        std::vector<TWorker> workers;
        {
            // Swapping the list out empties the registry, so a second call finds nothing to join
            // twice.
            std::lock_guard<std::mutex> lock(m_mutex);
            workers.swap(m_workers);
        }
        // Every request is cancelled before the first join, so the workers wind down together and
        // the waits do not add up.
        for (TWorker& worker : workers)
            worker.request->Cancel();
        for (TWorker& worker : workers)
            worker.thread.join();
    }

    int CountRunning() {
        std::lock_guard<std::mutex> lock(m_mutex);
        int running = 0;
        for (const TWorker& worker : m_workers)
            if (!worker.ended->load(std::memory_order_acquire)) ++running;
        return running;
    }

private:
    struct TWorker {
        std::thread thread;
        std::shared_ptr<TSimpleHttpRequest> request;
        std::shared_ptr<std::atomic<bool>> ended;
    };
    std::mutex m_mutex;
    std::vector<TWorker> m_workers;
};

TWorkerRegistry& Workers() {
    static TWorkerRegistry registry;
    return registry;
}

// A name beside the reply file that no other request of this process uses at the same time.
std::string PartPathFor(const std::string& replyPath) {
    static std::atomic<unsigned> sequence{0};
    return replyPath + ".part" + std::to_string(sequence.fetch_add(1) + 1);
}

const char* RouteName(const THttpRequest& request) {
    if (request.url.rfind("https:", 0) == 0) return "HTTPS";
    return request.post ? "POST" : "InternetOpenUrl";
}

} // namespace

TSimpleHttpRequest::TSimpleHttpRequest(THttpTransport* transport, THttpRequest request, std::string replyPath,
                                       std::shared_ptr<THttpReplyReader> reader)
    : m_transport(transport), m_request(std::move(request)), m_replyPath(std::move(replyPath)),
      m_reader(std::move(reader)) {}

TSimpleHttpRequest::~TSimpleHttpRequest() {
    if (m_partFile) std::fclose(m_partFile);
}

void TSimpleHttpRequest::Launch() {
    if (!m_transport) {
        Abandon(kFailed);
        return;
    }
    // Separate from m_state, which turns final before Run has returned: this flag is the thread's
    // last step, so a join after it hardly waits.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    // Requires the request to be owned by a shared_ptr, as TSimpleHttp makes it; the lambda's copy
    // keeps it alive while the worker runs.
    std::shared_ptr<TSimpleHttpRequest> self = shared_from_this();
    try {
        std::thread thread([self, ended] {
            self->Run();
            ended->store(true, std::memory_order_release);
        });
        Workers().Add(std::move(thread), self, ended);
    } catch (const std::system_error&) {
        TraceLog("Error creating connection: no thread for the request");
        Abandon(kFailed);
    }
}

void TSimpleHttpRequest::CancelAndJoinAll() {
    Workers().CancelAndJoinAll();
}

int TSimpleHttpRequest::CountRunningWorkers() {
    return Workers().CountRunning();
}

const char* TSimpleHttpRequest::GetData() const {
    if (GetState() != kFinished || !m_replyPath.empty()) return nullptr;
    return m_reply.c_str();
}

bool TSimpleHttpRequest::Receive(const char* data, size_t size) {
    if (IsCancelled()) return false;
    // Compares with the room left, since m_received + size could wrap around. m_received never
    // passes the limit, so the subtraction cannot. At a limit of 65536 with 65000 received, 536
    // bytes still fit and 537 are refused.
    if (size > m_request.maxReplyBytes - m_received) {
        m_tooLarge = true;
        return false;
    }
    m_received += size;
    if (m_partFile) {
        if (std::fwrite(data, 1, size, m_partFile) != size) {
            m_writeFailed = true;
            return false;
        }
        return true;
    }
    m_reply.append(data, size);
    return true;
}

void TSimpleHttpRequest::Run() {
    if (!m_replyPath.empty()) {
        m_partPath = PartPathFor(m_replyPath);
        m_partFile = std::fopen(m_partPath.c_str(), "wb");
        if (!m_partFile) {
            m_partPath.clear();
            m_state.store(kFileFailed, std::memory_order_release);
            return;
        }
    }
    const THttpResult result = m_transport->Perform(m_request, *this);
    m_state.store(Finish(result), std::memory_order_release);
}

int TSimpleHttpRequest::Finish(const THttpResult& result) {
    if (m_partFile) {
        // Closing flushes the buffered tail, so a full disk may show only here; the file is also
        // closed before it is renamed.
        if (std::fclose(m_partFile) != 0) m_writeFailed = true;
        m_partFile = nullptr;
    }
    int state = kFinished;
    bool keepPart = false;
    // Cancellation is tested first, so a request the owner gave up is not logged as an error.
    if (result.outcome == THttpResult::kCancelled || IsCancelled()) {
        state = kFailed;
    } else if (m_tooLarge || result.outcome == THttpResult::kTooLarge) {
        TraceLog(str::Printf("HTTP reply larger than %zu bytes: the request was stopped",
                             m_request.maxReplyBytes));
        state = kFailed;
    } else if (result.outcome != THttpResult::kCompleted) {
        LogFailure(result);
        state = kFailed;
    } else if (!m_replyPath.empty()) {
        // Only file replies depend on the HTTP status: a 404 page kept in memory still ends as
        // kFinished.
        if (m_writeFailed) {
            state = kFileFailed;
        } else if (result.httpStatus < 200 || result.httpStatus > 299) {
            TraceLog(str::Printf("HTTP status %d: the reply was not kept", result.httpStatus));
            state = kFailed;
        } else {
            std::error_code error;
            // The part file lies beside its target, so the rename puts the whole reply in place
            // without copying it between volumes.
            std::filesystem::rename(m_partPath, m_replyPath, error);
            keepPart = !error;
            state = error ? kFileFailed : kFinished;
        }
    }
    // Each outcome but a successful rename deletes the part file; a failed removal does not change
    // the state.
    if (!keepPart && !m_partPath.empty()) {
        std::error_code error;
        std::filesystem::remove(m_partPath, error);
    }
    // Happens before Run stores the state, so an owner that sees kFinished may use what the reader
    // filled.
    if (state == kFinished && m_replyPath.empty() && m_reader) m_reader->Read(m_reply.data(), m_reply.size());
    return state;
}

void TSimpleHttpRequest::LogFailure(const THttpResult& result) const {
    TraceLog(str::Printf("Error creating connection (%s) %d", RouteName(m_request), result.errorCode));
    if (!result.errorText.empty()) TraceLog(str::Printf("  %s", result.errorText.c_str()));
}

} // namespace TS50
