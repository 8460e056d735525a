// A string-table file (spreadsheet XML, plain or "ZXML"), then every text filled in with
// arguments that name labels, escapes and plain text.
#include "core/system/TStringTable.h"
#include "fuzz/support/FuzzCost.h"

#include <cstdint>
#include <string>
#include <vector>

using namespace TS50;

int FuzzOneInput(const uint8_t* data, size_t size) {
    TStringTable table;
    table.LoadFromMemory(data, uint32_t(size));
    std::vector<str> labels;
    table.GetFlashStrings(labels);
    // The labels are not listed by the table: try the ones the flash walk found, and a few fixed ones.
    labels.insert(labels.end(), {str(""), str("A"), str("TITLE"), str("flash01_02")});
    int tried = 0;
    for (const str& label : labels) {
        if (++tried > 64) break;
        (void)table.HasString(label);
        (void)table.GetString(label, str("%") + label + "%", "%%", "%", "plain", "%NAME%");
    }
    return 0;
}
