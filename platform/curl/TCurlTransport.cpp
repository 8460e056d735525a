/*
 * Performs one HTTP request at a time per call, blocking the caller while libcurl's multi
 * interface runs the transfer in short slices. TEasyRequest owns the handles and sets the options,
 * and the two callbacks pass body data to the receiver and watch its cancel flag. Perform then
 * turns libcurl's result into an outcome. A small TTransfer on Perform's stack links the callbacks
 * with the loop.
 */
#include "platform/curl/TCurlTransport.h"

#include <curl/curl.h>

#include <limits>
#include <string>

namespace TS50 {

namespace {

// How long one wait for the sockets may last before the cancel flag is looked at again.
constexpr int kWaitSliceMs = 20;

// The cancel is recorded here because libcurl would report it only as a write error or an aborted
// callback, and Perform must tell it from a real failure.
struct TTransfer {
    THttpReceiver* receiver;
    bool cancelled = false;
};

// libcurl treats a returned count other than the one offered as a write error and stops. A refusal
// by the receiver ends that way too and, without a cancel, is reported as kFailed.
size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<TTransfer*>(user);
    const size_t bytes = size * count;
    if (transfer->receiver->IsCancelled()) {
        transfer->cancelled = true;
        return 0;
    }
    return transfer->receiver->Receive(data, bytes) ? bytes : 0;
}

// A non-zero return makes libcurl abort the transfer.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* transfer = static_cast<TTransfer*>(user);
    if (transfer->receiver->IsCancelled()) transfer->cancelled = true;
    return transfer->cancelled ? 1 : 0;
}

// The easy handle and what it points to, freed together.
class TEasyRequest {
public:
    // If either handle is missing, the constructor stops early and IsReady stays false. libcurl
    // keeps pointers to the transfer and the request body, so both must outlive this object.
    explicit TEasyRequest(const THttpRequest& request, TTransfer& transfer)
        : m_easy(curl_easy_init()), m_multi(curl_multi_init()) {
        if (!m_easy || !m_multi) return;
        m_error[0] = '\0';
        curl_easy_setopt(m_easy, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(m_easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // A redirect is not followed; its 3xx status reaches the caller as a completed reply.
        curl_easy_setopt(m_easy, CURLOPT_FOLLOWLOCATION, 0L);
        // Keeps libcurl from using signals for timeouts, which matters when transfers run on
        // several threads.
        curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(m_easy, CURLOPT_ERRORBUFFER, m_error);
        curl_easy_setopt(m_easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeoutMs));
        // libcurl reads a total time of 0 as no limit.
        curl_easy_setopt(m_easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.totalTimeoutMs));
        curl_easy_setopt(m_easy, CURLOPT_SSL_VERIFYPEER, 1L);
        // The value 2 demands that the certificate matches the host name, on top of the chain
        // check above.
        curl_easy_setopt(m_easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!request.caFile.empty()) curl_easy_setopt(m_easy, CURLOPT_CAINFO, request.caFile.c_str());
        if (!request.userAgent.empty())
            curl_easy_setopt(m_easy, CURLOPT_USERAGENT, request.userAgent.c_str());
        curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &WriteBody);
        curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, &transfer);
        // Progress reporting is off by default, and Progress would never be called without this.
        curl_easy_setopt(m_easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(m_easy, CURLOPT_XFERINFOFUNCTION, &Progress);
        curl_easy_setopt(m_easy, CURLOPT_XFERINFODATA, &transfer);
        // A declared length past the limit fails before the body is read; the receiver stops a body
        // that turns out longer.
        if (request.maxReplyBytes < static_cast<size_t>(std::numeric_limits<curl_off_t>::max()))
            curl_easy_setopt(m_easy, CURLOPT_MAXFILESIZE_LARGE,
                             static_cast<curl_off_t>(request.maxReplyBytes));
        // Nothing in between may answer from a cache.
        m_headers = curl_slist_append(m_headers, "Pragma: no-cache");
        m_headers = curl_slist_append(m_headers, "Cache-Control: no-cache");
        if (request.post) {
            m_contentType = "Content-Type: " + request.contentType;
            m_headers = curl_slist_append(m_headers, m_contentType.c_str());
            // The body goes at once, without waiting for the server to ask for it.
            m_headers = curl_slist_append(m_headers, "Expect:");
            curl_easy_setopt(m_easy, CURLOPT_POST, 1L);
            // The explicit size lets the body hold zero bytes; otherwise libcurl would measure it
            // as a C string.
            curl_easy_setopt(m_easy, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(request.body.size()));
            curl_easy_setopt(m_easy, CURLOPT_POSTFIELDS, request.body.c_str());
        }
        curl_easy_setopt(m_easy, CURLOPT_HTTPHEADER, m_headers);
        m_added = curl_multi_add_handle(m_multi, m_easy) == CURLM_OK;
    }
    ~TEasyRequest() {
        // The easy handle has to leave the multi handle before either is cleaned up. The header
        // list goes last because libcurl uses it without copying it.
        if (m_added) curl_multi_remove_handle(m_multi, m_easy);
        if (m_easy) curl_easy_cleanup(m_easy);
        if (m_multi) curl_multi_cleanup(m_multi);
        curl_slist_free_all(m_headers);
    }
    TEasyRequest(const TEasyRequest&) = delete;
    TEasyRequest& operator=(const TEasyRequest&) = delete;

    bool IsReady() const { return m_added; }
    CURL* Easy() const { return m_easy; }
    CURLM* Multi() const { return m_multi; }
    const char* ErrorText() const { return m_error; }

private:
    CURL* m_easy;
    CURLM* m_multi;
    curl_slist* m_headers = nullptr;
    std::string m_contentType;
    char m_error[CURL_ERROR_SIZE] = {};
    bool m_added = false;
};

THttpResult Failure(THttpResult::TOutcome outcome, int code, const char* text) {
    THttpResult result;
    result.outcome = outcome;
    result.errorCode = code;
    result.errorText = text ? text : "";
    return result;
}

} // namespace

TCurlTransport::TCurlTransport() = default;

TCurlTransport::~TCurlTransport() {
    // Cleanup is paired with a successful global initialisation only. No Perform may still be
    // running at this point.
    if (m_initialised.load()) curl_global_cleanup();
}

bool TCurlTransport::Initialised() {
    // Concurrent first callers wait here for a single initialisation. A failure is remembered, so
    // later requests fail without another try.
    std::call_once(m_initOnce,
                   [this] { m_initialised.store(curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK); });
    return m_initialised.load();
}

THttpResult TCurlTransport::Perform(const THttpRequest& request, THttpReceiver& receiver) {
    if (!Initialised()) return Failure(THttpResult::kFailed, CURLE_FAILED_INIT, "libcurl is not initialised");
    // Declared before the request object, so it is destroyed after it and the callbacks' pointer
    // stays valid.
    TTransfer transfer{&receiver};
    TEasyRequest easy(request, transfer);
    if (!easy.IsReady()) return Failure(THttpResult::kFailed, CURLE_FAILED_INIT, "no curl handle");

    // Driven here in short slices, so that a cancel is seen while the server is silent.
    int running = 1;
    while (running) {
        if (curl_multi_perform(easy.Multi(), &running) != CURLM_OK) break;
        if (!running) break;
        if (receiver.IsCancelled()) {
            transfer.cancelled = true;
            break;
        }
        // Returns early when a socket becomes active, so the slice limits only the idle wait.
        curl_multi_poll(easy.Multi(), nullptr, 0, kWaitSliceMs, nullptr);
    }
    // A cancel takes precedence even when the transfer has just finished.
    if (transfer.cancelled || receiver.IsCancelled())
        return Failure(THttpResult::kCancelled, CURLE_ABORTED_BY_CALLBACK, "cancelled");

    // This value remains, and leads to kFailed, when the loop broke off and no finished message
    // exists.
    CURLcode code = CURLE_FAILED_INIT;
    int pending = 0;
    while (CURLMsg* message = curl_multi_info_read(easy.Multi(), &pending))
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy.Easy()) code = message->data.result;

    THttpResult result;
    long status = 0;
    curl_easy_getinfo(easy.Easy(), CURLINFO_RESPONSE_CODE, &status);
    result.httpStatus = static_cast<int>(status);
    result.errorCode = code;
    // Completed means that a reply arrived, whatever its status: a 404 also ends here, with
    // httpStatus 404.
    if (code == CURLE_OK) {
        result.outcome = THttpResult::kCompleted;
        return result;
    }
    result.outcome = code == CURLE_OPERATION_TIMEDOUT  ? THttpResult::kTimedOut
                     : code == CURLE_FILESIZE_EXCEEDED ? THttpResult::kTooLarge
                                                       : THttpResult::kFailed;
    // The error buffer holds the more detailed text but can be empty, in which case the general
    // text for the code stands in.
    result.errorText = easy.ErrorText()[0] ? easy.ErrorText() : curl_easy_strerror(code);
    return result;
}

} // namespace TS50
