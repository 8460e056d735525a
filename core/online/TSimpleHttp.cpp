/*
 * Prepares a request on the owner's thread and hands it to a TSimpleHttpRequest that a worker
 * performs. The calls go in the order SetRequest, then AddParameter and SetReplyReader, then
 * Start, then GetStatus until it leaves kRunning. Url, body and reply file stay after Start, so
 * the same request can be started again; the reader does not.
 */
#include "core/online/TSimpleHttp.h"

#include "core/files/FilePaths.h"
#include "core/online/THttpTransport.h"
#include "core/online/TOnlineLink.h"
#include "core/online/TSimpleHttpRequest.h"
#include "core/online/UrlEncode.h"
#include "core/system/Settings.h"

#include <string>
#include <utility>

namespace TS50 {

namespace {

constexpr int kDefaultConnectTimeoutMs = 10000;
constexpr int kDefaultTotalTimeoutMs = 30000;

// Zero or a negative setting gives the fallback, so no request goes out with a zero time limit.
int TimeoutSetting(const TSettingKey& key, int fallback) {
    const int value = GetSettingInt(key);
    return value > 0 ? value : fallback;
}

THttpTransport* CurrentTransport() {
    TOnlineLink* link = TOnlineLink::PeekCurrent();
    return link ? &link->GetTransport() : nullptr;
}

} // namespace

TSimpleHttp::TSimpleHttp() : TSimpleHttp(CurrentTransport()) {}

TSimpleHttp::TSimpleHttp(THttpTransport* transport) : m_transport(transport) {}

TSimpleHttp::~TSimpleHttp() {
    Cancel();
}

// Only sets the flag and drops the owner's share: a running worker holds its own, so the record
// stays alive until that worker ends.
void TSimpleHttp::Cancel() {
    if (m_request) m_request->Cancel();
    m_request.reset();
}

void TSimpleHttp::SetRequest(const str& url, bool post, const str& replyFile) {
    m_reader.reset();
    m_url = url;
    m_replyFile = replyFile;
    m_post = post;
    m_body = str();
    m_firstParameter = true;
    Cancel();
}

void TSimpleHttp::AddParameter(const str& key, const str& value) {
    // With parameters a=1 then b=2, a GET url page becomes page?a=1&b=2, while a POST leaves the
    // url alone and its body becomes a=1&b=2.
    const str pair = key + "=" + UrlEncode(value);
    if (m_post) {
        if (!m_firstParameter) m_body += "&";
        m_body += pair;
    } else {
        m_url += m_firstParameter ? "?" : "&";
        m_url += pair;
    }
    m_firstParameter = false;
}

void TSimpleHttp::SetReplyReader(std::shared_ptr<THttpReplyReader> reader) {
    m_reader = std::move(reader);
}

void TSimpleHttp::Start(uint32_t) {
    Cancel();
    THttpRequest request;
    request.url = m_url.CStr();
    request.post = m_post;
    request.body.assign(m_body.CStr(), static_cast<size_t>(m_body.ByteLength()));
    request.userAgent = "rizoz";
    request.connectTimeoutMs = TimeoutSetting(Setting::kHttpConnectTimeout, kDefaultConnectTimeoutMs);
    request.totalTimeoutMs = TimeoutSetting(Setting::kHttpTimeout, kDefaultTotalTimeoutMs);
    request.caFile = GetSetting(Setting::kHttpCaFile).CStr();
    request.maxReplyBytes = m_replyFile.IsEmpty() ? kMaxMemoryReplyBytes : kMaxFileReplyBytes;

    // The reply file is resolved here, on the owner's thread; the worker writes the disk file.
    std::string replyPath;
    bool replyFileUsable = true;
    if (!m_replyFile.IsEmpty()) {
        replyPath = ResolvePath(m_replyFile, false).CStr();
        // Only a disk file can be replaced: not a pack member ("@") or a memory block ("&").
        replyFileUsable = !replyPath.empty() && replyPath[0] != '@' && replyPath[0] != '&';
    }
    // The reader is this request's alone: a later request must not read into what this one's
    // worker may still be filling.
    std::shared_ptr<THttpReplyReader> reader = std::move(m_reader);
    // A reply file wins over a reader, which only ever sees memory replies.
    if (!replyPath.empty()) reader.reset();
    m_request =
        std::make_shared<TSimpleHttpRequest>(m_transport, std::move(request), replyPath, std::move(reader));
    // An unusable path never reaches the transport; GetStatus answers kFileFailed at once.
    if (replyFileUsable)
        m_request->Launch();
    else
        m_request->Abandon(kFileFailed);
}

int TSimpleHttp::GetStatus() const {
    return m_request ? m_request->GetState() : kFailed;
}

const char* TSimpleHttp::GetData() const {
    return m_request ? m_request->GetData() : nullptr;
}

} // namespace TS50
