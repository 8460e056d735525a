#pragma once

#include "core/online/THttpReplyReader.h"
#include "core/online/THttpTransport.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

namespace TS50 {

// One started request, shared by its owner (TSimpleHttp) and the worker thread that performs it.
// The owner reads the state and sets the cancel flag; the worker fills the reply and then
// publishes the final state, after which it no longer touches the reply. The record lives until
// both have let it go, so a cancelled request frees itself when its worker ends.
//
// A reply kept in a file is written to a temporary file beside it, which replaces the file only
// when the server answered with a 2xx status: an error page never replaces a good file. A reply
// longer than the request's limit stops the request, which fails.
class TSimpleHttpRequest : public THttpReceiver, public std::enable_shared_from_this<TSimpleHttpRequest> {
public:
    static constexpr int kRunning = 0;
    static constexpr int kFinished = 1;
    static constexpr int kFailed = 2;
    static constexpr int kFileFailed = 3;

    // replyPath: the disk path of the reply file, empty to keep the reply in memory. The reader,
    // if any, reads a memory reply on the worker before the state becomes kFinished.
    TSimpleHttpRequest(THttpTransport* transport, THttpRequest request, std::string replyPath,
                       std::shared_ptr<THttpReplyReader> reader = nullptr);
    ~TSimpleHttpRequest() override;
    TSimpleHttpRequest(const TSimpleHttpRequest&) = delete;
    TSimpleHttpRequest& operator=(const TSimpleHttpRequest&) = delete;

    // Starts the worker thread. Without a transport, or when no thread can be made, the request
    // ends at once in kFailed.
    void Launch();
    // Ends the request in this state without performing it.
    void Abandon(int state) { m_state.store(state, std::memory_order_release); }

    int GetState() const { return m_state.load(std::memory_order_acquire); }
    void Cancel() { m_cancel.store(true, std::memory_order_release); }
    // The reply with a NUL after it, once the state is kFinished and the reply was kept in memory;
    // null otherwise.
    const char* GetData() const;
    const THttpRequest& GetRequest() const { return m_request; }

    bool Receive(const char* data, size_t size) override;
    bool IsCancelled() const override { return m_cancel.load(std::memory_order_acquire); }

    // Cancels every request whose worker still runs and waits for those workers (process exit and
    // tests: no worker outlives what it uses).
    static void CancelAndJoinAll();
    // Workers that have not ended yet.
    static int CountRunningWorkers();

private:
    void Run();
    int Finish(const THttpResult& result);
    void LogFailure(const THttpResult& result) const;

    THttpTransport* m_transport;
    const THttpRequest m_request;
    const std::string m_replyPath;
    const std::shared_ptr<THttpReplyReader> m_reader;
    // Written by the worker only; read by the owner once the state is final.
    std::string m_reply;
    size_t m_received = 0;
    bool m_tooLarge = false;
    std::string m_partPath;
    std::FILE* m_partFile = nullptr;
    bool m_writeFailed = false;
    std::atomic<int> m_state{kRunning};
    std::atomic<bool> m_cancel{false};
};

} // namespace TS50
