// Every XML the program reads: the settings file and the hardware report's input, both through the
// file layer. The text the XML reader is handed is also parsed as the reader's default reads it,
// from a copy that ends right before an unreadable page (the reader is not built with the
// sanitizers), and the nesting probe must count at least as deep as the reader went.
#include "core/system/Settings.h"
#include "core/system/THardwareReport.h"
#include "core/system/XmlText.h"
#include "fuzz/support/FuzzCost.h"
#include "fuzz/support/FuzzEnvironment.h"
#include "fuzz/support/FuzzInputFile.h"
#include "fuzz/support/FuzzXmlProbe.h"

#include <cstdint>

using namespace TS50;

int FuzzOneInput(const uint8_t* data, size_t size) {
    FuzzEnvironment::Prepare();
    const char* bytes = reinterpret_cast<const char*>(data);
    CheckXmlNestingProbe(SafeXmlText(bytes, size), XmlEncoding::kDetect);

    FuzzInputFile input("fuzz.xml", data, size);
    LoadSettingsFile(input.Name());
    ClearSettings();
    (void)THardwareReport::Build(input.Name());
    return 0;
}
