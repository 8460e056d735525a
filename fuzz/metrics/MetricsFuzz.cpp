// The usage metrics: the time file "time.dat" read back at start, then a metrics script of
// game-state assignments (one "key=value" a line; a line starting with "+" moves the game time on
// by a minute, one starting with "?" reads the key). Everything after a line "!specs" is the
// computer's specifications (setting "specs", an XML text) that the records end with. Whatever the
// script and the specifications, every record written is one CSV line: the file holds no line break
// outside a quoted field but the CR LF that ends each record, and nothing is written outside the
// data folder.
#include "core/online/TMetricsRecorder.h"
#include "core/online/TTallylineHandler.h"
#include "core/system/Settings.h"
#include "core/system/TGameState.h"
#include "core/system/TTimeSource.h"
#include "fuzz/support/FuzzCost.h"
#include "fuzz/support/FuzzEnvironment.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

using namespace TS50;

namespace {

uint32_t gNow = 0;
uint32_t Now() {
    return gNow;
}

void CheckRecords(const std::string& text) {
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') quoted = !quoted;
        if (quoted || (c != '\r' && c != '\n')) continue;
        // Outside a field: only CR LF, ending a record.
        if (c == '\n' || i + 1 >= text.size() || text[i + 1] != '\n') std::abort();
        ++i;
    }
    if (quoted || (!text.empty() && !text.ends_with("\r\n"))) std::abort();
}

} // namespace

int FuzzOneInput(const uint8_t* data, size_t size) {
    FuzzEnvironment::Prepare();
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(FuzzEnvironment::ScratchFolder()) / "metrics";
    std::error_code error;
    fs::remove_all(folder, error);
    fs::create_directories(folder);
    TTimeSource::SetReader(&Now);
    gNow = 0;

    // The first byte tells how many of the next bytes (at most 8) the time file holds.
    const size_t timeBytes = size ? std::min<size_t>(data[0] % 9, size - 1) : 0;
    if (size)
        std::ofstream(folder / "time.dat", std::ios::binary)
            .write(reinterpret_cast<const char*>(data + 1), timeBytes);
    std::string_view script(reinterpret_cast<const char*>(data) + (size ? 1 + timeBytes : 0),
                            size ? size - 1 - timeBytes : 0);
    const size_t specsLine = script.starts_with("!specs\n") ? 0 : script.find("\n!specs\n");
    std::string specs;
    if (specsLine != std::string_view::npos) {
        const size_t at = script.find("!specs\n", specsLine) + 7;
        specs = script.substr(at);
        script = script.substr(0, specsLine);
    }
    SetSetting("specs", specs.c_str());
    {
        TGameState table;
        table.AddHandler(std::make_unique<TTallylineHandler>());
        table.SetState("userdatadir", folder.c_str());
        size_t start = 0;
        while (start < script.size()) {
            size_t end = script.find('\n', start);
            if (end == std::string_view::npos) end = script.size();
            const std::string line(script.substr(start, end - start));
            start = end + 1;
            if (line.starts_with("+")) {
                gNow += 60000;
                continue;
            }
            if (line.starts_with("?")) {
                table.GetState(line.substr(1).c_str());
                continue;
            }
            const size_t equals = line.find('=');
            table.SetState(line.substr(0, equals).c_str(),
                           equals == std::string::npos ? "" : line.substr(equals + 1).c_str());
        }
    }
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        if (entry.path().filename() == "time.dat") continue;
        std::ifstream file(entry.path(), std::ios::binary);
        CheckRecords(std::string(std::istreambuf_iterator<char>(file), {}));
    }
    SetSetting("specs", "");
    TTimeSource::SetReader(nullptr);
    return 0;
}
