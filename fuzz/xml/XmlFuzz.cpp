// Every XML the program reads: the settings file and the hardware report's input, both through the
// file layer. The XML library is not built with the sanitizers, so the text it is handed is also
// parsed from a copy that ends right before an unreadable page: a read past the text's end faults.
#include "core/system/Settings.h"
#include "core/system/THardwareReport.h"
#include "core/system/XmlText.h"
#include "fuzz/support/FuzzEnvironment.h"
#include "fuzz/support/FuzzInputFile.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <tinyxml.h>
#include <unistd.h>

using namespace TS50;

namespace {

void ParseBeforeGuardPage(const std::string& text) {
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    const size_t used = text.size() + 1;
    const size_t pages = (used + page - 1) / page;
    auto* base = static_cast<char*>(
        ::mmap(nullptr, (pages + 1) * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (base == MAP_FAILED) return;
    ::mprotect(base + pages * page, page, PROT_NONE);
    char* start = base + pages * page - used;
    std::memcpy(start, text.c_str(), used);
    TiXmlDocument document;
    document.Parse(start);
    ::munmap(base, (pages + 1) * page);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzEnvironment::Prepare();
    const char* bytes = reinterpret_cast<const char*>(data);
    ParseBeforeGuardPage(SafeXmlText(bytes, size));

    FuzzInputFile input("fuzz.xml", data, size);
    LoadSettingsFile(input.Name());
    ClearSettings();
    (void)THardwareReport::Build(input.Name());
    return 0;
}
