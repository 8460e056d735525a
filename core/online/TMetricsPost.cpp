/*
 * Decides whether the metrics file may be posted and posts it, with one deadline shared by both
 * requests. The check goes from the cheapest test to the dearest: the setting, the post settings
 * already on disk, then a fetched copy. How the download ended is not examined; only what the file
 * on disk says afterwards counts.
 */
#include "core/online/TMetricsPost.h"

#include "core/base/TTraceLog.h"
#include "core/files/TFile.h"
#include "core/online/TSimpleHttp.h"
#include "core/online/UrlEncode.h"
#include "core/system/Settings.h"
#include "core/system/XmlText.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <tinyxml.h>
#include <vector>

namespace TS50 {

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(50);

str ServiceUrl(const char* path) {
    return str("http://") + GetSetting(Setting::kSite) + path;
}

// The whole file, at most `limit` bytes of it; empty when it does not open.
std::string ReadFile(const char* path, size_t limit) {
    TFile file;
    if (!file.Open(path, kFileRead)) return std::string();
    std::string bytes(std::min<size_t>(file.GetLength(), limit), '\0');
    // Cuts the string to the bytes really read, so that a short read leaves no padding at its end.
    bytes.resize(file.Read(bytes.data(), static_cast<uint32_t>(bytes.size())));
    return bytes;
}

// The main thread waits for the request until it ends or the deadline passes; a request still
// running then is given up (cancelled when its owner goes).
void WaitFor(const TSimpleHttp& http, TMetricsPost::TDeadline deadline) {
    while (http.GetStatus() == TSimpleHttp::kRunning) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            TraceLog("The metrics service did not answer before the exit's bound; the request was given up");
            return;
        }
        // The last sleep is cut to the time left: with 20 ms to go it lasts 20 ms, not 50. The
        // template argument brings both durations to the clock's own unit.
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(kPollInterval, deadline - now));
    }
}

// The download's query: setting "postsettingsparam", by default "?game=" and the game's name, with
// "%s" standing for the game's name (taken as text, never as a format).
str PostSettingsQuery() {
    str query = GetSetting(Setting::kPostSettingsParam);
    query.Replace("%s", UrlEncode(GetSetting(Setting::kGameName)));
    return query;
}

} // namespace

int TMetricsPost::Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) return 0;
    // tm_year counts from 1900 and tm_mon from 0, so 124, 2 and 5 give 20240305. Later dates give
    // larger numbers, which lets the ban be tested with a plain comparison. The 0 returned on
    // failure lies before every positive "until", so a dated ban then holds.
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

bool TMetricsPost::IsPostingDisabledBy(const char* text, size_t size, int today) {
    TiXmlDocument document;
    // Text that does not parse, or lacks the root, the element or the attribute, forbids nothing.
    if (!ParseXmlText(document, text, size, kPostSettingsFile)) return false;
    const TiXmlElement* root = document.RootElement();
    const TiXmlElement* disable = root ? root->FirstChildElement("disablepostmetrics") : nullptr;
    const char* until = disable ? disable->Attribute("until") : nullptr;
    if (!until) return false;
    char* end = nullptr;
    const long value = std::strtol(until, &end, 10);
    // No digits were read, which strtol alone would report as 0. With "20240305" the last
    // forbidden day is 20240304; "-1" forbids on every day and "0" on none.
    if (end == until) return false;
    if (value < 0) return true;
    return value > 0 && today < value;
}

bool TMetricsPost::IsPostingDisabled() {
    const std::string text = ReadFile(kPostSettingsFile, 1 << 20);
    return IsPostingDisabledBy(text.data(), text.size(), Today());
}

bool TMetricsPost::IsMetricsPostEnabled(bool downloadFirst, TDeadline deadline) {
    if (!GetSettingBool(Setting::kPostMetrics)) return false;
    if (IsPostingDisabled()) return false;
    if (downloadFirst) {
        TSimpleHttp http;
        // The answer goes to the same file that IsPostingDisabled reads, so the second look below
        // sees what was fetched.
        http.SetRequest(ServiceUrl("/servlet/postSettings") + PostSettingsQuery(), false, kPostSettingsFile);
        http.Start(1);
        WaitFor(http, deadline);
        if (IsPostingDisabled()) return false;
    }
    return true;
}

void TMetricsPost::PostMetrics(TDeadline deadline) {
    const std::string metrics = ReadFile(kMetricsFile, kMaxMetricsBytes);
    // The text ends at its first NUL, as a C text would.
    const str data(metrics.c_str());
    // Checked after the download had its turn: if that used up the whole time, no post is started.
    if (data.IsEmpty() || std::chrono::steady_clock::now() >= deadline) return;
    const str game = GetSetting(Setting::kHvGameHandle);
    const str version = GetSetting(Setting::kVersion);
    const str variant = "windows";
    const str portal = GetSetting(Setting::kPortalName);
    // The posting id, when there is one, takes the place of the computer id.
    const str guid = HasSetting(Setting::kPostMetricsId) ? GetSetting(Setting::kPostMetricsId)
                                                         : GetSetting(Setting::kComputerId);
    TSimpleHttp http;
    http.SetRequest(ServiceUrl("/servlet/exitStats"), true, str());
    http.AddParameter("game", game);
    http.AddParameter("game_version", version);
    http.AddParameter("game_variant", variant);
    http.AddParameter("portalname", portal);
    http.AddParameter("guid", guid);
    http.AddParameter("game_data", data);
    TraceLog(str::Printf("PostMetrics{ game = '%s', game_version = '%s', game_variant = '%s', portalname = "
                         "'%s', guid = '%s' }",
                         game.CStr(), version.CStr(), variant.CStr(), portal.CStr(), guid.CStr()));
    // The parameters are all added before this, as the request runs on a worker thread from here
    // on.
    http.Start(1);
    WaitFor(http, deadline);
}

void TMetricsPost::PostAtExit() {
    // Fixed once, before the download, so the two waits share it: a download that takes 3000 ms
    // leaves the post 1000.
    const TDeadline deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kExitWaitMs);
    if (IsMetricsPostEnabled(true, deadline)) PostMetrics(deadline);
}

} // namespace TS50
