/*
 * Hands the report over to WriteSystemFactsReport and returns its result unchanged.
 */
#include "platform/posix/TPosixSystemReport.h"

#include "platform/posix/SystemFactsReport.h"

namespace TS50 {

bool TPosixSystemReport::Write(const str& folder) {
    return WriteSystemFactsReport(folder);
}

} // namespace TS50
