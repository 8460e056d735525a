#pragma once

#include "core/base/str.h"

#include <chrono>
#include <cstddef>

namespace TS50 {

// The usage metrics' trip home: at exit the file "user:metrics.txt" is posted to the service named
// by setting "site" ("/servlet/exitStats"), when setting "postmetrics" allows it and the post
// settings file "user:postsettings.xml" does not forbid it. That file comes from the same service
// ("/servlet/postSettings"), fetched at exit just before the post. Both requests run on worker
// threads; the caller sleeps 50 ms between polls. The exit waits for the two together no longer
// than kExitWaitMs: a request still running then is given up (and logged), and a post whose turn
// comes after that is not made.
class TMetricsPost {
public:
    using TDeadline = std::chrono::steady_clock::time_point;

    // The longest the exit waits for the service, download and post together.
    static constexpr int kExitWaitMs = 4000;
    static constexpr const char* kPostSettingsFile = "user:postsettings.xml";
    static constexpr const char* kMetricsFile = "user:metrics.txt";
    // At most this much of the metrics file is posted.
    static constexpr size_t kMaxMetricsBytes = 65536;

    // Whether the post settings on disk forbid posting today.
    static bool IsPostingDisabled();
    // The same for the text of a post settings file and a date written as YYYYMMDD: its root's
    // "disablepostmetrics" element forbids posting for ever with a negative "until", and before
    // the date with a positive one.
    static bool IsPostingDisabledBy(const char* text, size_t size, int today);
    // "postmetrics" and the post settings; with downloadFirst the post settings are fetched (until
    // the deadline at most) before they are looked at again.
    static bool IsMetricsPostEnabled(bool downloadFirst, TDeadline deadline = TDeadline::max());
    // Posts the metrics file, when it holds anything and the deadline has not passed, and waits
    // for the answer until the deadline.
    static void PostMetrics(TDeadline deadline = TDeadline::max());
    // IsMetricsPostEnabled with the download, then PostMetrics, within kExitWaitMs from now.
    static void PostAtExit();

    // The local date as the number YYYYMMDD.
    static int Today();
};

} // namespace TS50
