/*
 * Formats particle failures as trace-log lines and hands out the reporter in use through one
 * pointer that is never null.
 */
#include "core/particle/TFailure.h"

#include "core/base/TTraceLog.h"

#include <cstring>
#include <string>

namespace TS50 {

namespace {

TFailure gTraceLogFailure;
TFailure* gFailure = &gTraceLogFailure;

} // namespace

void TFailure::Report(const str& message, int line, const char* file) {
    std::string path = file ? file : "";
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot counts only after the last slash: "a/b.cpp" becomes "a/b", while "a.b/c" keeps its
    // full path.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.resize(dot);
    TraceLog(str::Printf("%s(%d): %s", path.c_str(), line, message.CStr()));
}

void TFailure::Report(const str& message) {
    TraceLog(message);
}

TFailure& TFailure::Get() {
    return *gFailure;
}

void TFailure::Install(TFailure* failure) {
    gFailure = failure ? failure : &gTraceLogFailure;
}

} // namespace TS50
