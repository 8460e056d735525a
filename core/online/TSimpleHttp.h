#pragma once

#include "core/base/str.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace TS50 {

class THttpReplyReader;
class THttpTransport;
class TSimpleHttpRequest;

// One HTTP or HTTPS request (GET, or POST with form-encoded parameters) that runs on a worker
// thread of its own while the caller polls it. The reply is kept in memory, NUL-terminated, or
// written to a file given as an engine path ("user:postsettings.xml"), which it replaces only when
// the server answered with a 2xx status.
//
// Every request ends by itself: settings "httpconnecttimeout" and "httptimeout" give the time
// allowed to connect and for the whole exchange, in milliseconds. Certificates of https servers
// are always verified; setting "httpcafile" names a file of trusted authorities to use instead of
// the system's.
//
// A reply may be as large as its use: a few kB in memory (a server's answer), a few MB in a file
// (a download). A longer one fails the request as it arrives, in memory and in the file's part
// file alike, and the log says so.
class TSimpleHttp {
public:
    // GetStatus answers.
    static constexpr int kRunning = 0;
    static constexpr int kFinished = 1;
    static constexpr int kFailed = 2;
    static constexpr int kFileFailed = 3;
    // The most a reply may hold, in memory and in a reply file.
    static constexpr size_t kMaxMemoryReplyBytes = 64 << 10;
    static constexpr size_t kMaxFileReplyBytes = 4 << 20;

    // Over the transport of the online subsystem (TOnlineLink); without one every request fails.
    TSimpleHttp();
    explicit TSimpleHttp(THttpTransport* transport);
    // Cancels a running request without waiting for it.
    virtual ~TSimpleHttp();
    TSimpleHttp(const TSimpleHttp&) = delete;
    TSimpleHttp& operator=(const TSimpleHttp&) = delete;

    // Prepares a new request (cancelling a running one); an empty reply file keeps the reply in
    // memory.
    void SetRequest(const str& url, bool post, const str& replyFile);
    // Appends key=value, the value percent-encoded (UrlEncode), to the body of a POST or to the
    // query of a GET. The key is taken as it stands.
    void AddParameter(const str& key, const str& value);
    // A reader for the memory reply of the next Start only, which reads it on the worker thread
    // before the request reads as finished; a failed request is not read. SetRequest forgets it.
    void SetReplyReader(std::shared_ptr<THttpReplyReader> reader);
    // Starts the prepared request (cancelling a running one). The flags are accepted for
    // callers written for a cache-keeping transport; nothing here caches.
    void Start(uint32_t flags);

    // kRunning, then kFinished, kFailed or kFileFailed (the reply file could not be written);
    // kFailed when no request was started.
    int GetStatus() const;
    // The memory reply once kFinished, whatever the HTTP status; null otherwise. Valid until the
    // next SetRequest or Start, or the destructor.
    const char* GetData() const;

    // The prepared url (GET parameters included) and POST body.
    const str& GetUrl() const { return m_url; }
    const str& GetBody() const { return m_body; }

private:
    void Cancel();

    THttpTransport* m_transport;
    str m_url;
    str m_replyFile;
    str m_body;
    bool m_firstParameter = true;
    bool m_post = false;
    std::shared_ptr<THttpReplyReader> m_reader;
    std::shared_ptr<TSimpleHttpRequest> m_request;
};

} // namespace TS50
