// What the high-score client reads when it is made: the local "settings.xml" (its
// "hiscorelanguage" and "hiscoredefaulterror") and the server override "hiscoreserver.txt" in the
// program folder. The input is the settings file, a zero byte, then the override file. The
// server's address must be one line of at most 511 bytes with no space at its end, and a client
// asked before any submission answers with the local error text, or the connection text without
// one.
#include "core/online/THvHiscores.h"
#include "core/system/Settings.h"
#include "fuzz/support/FuzzCost.h"
#include "fuzz/support/FuzzEnvironment.h"
#include "fuzz/support/FuzzInputFile.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

using namespace TS50;

int FuzzOneInput(const uint8_t* data, size_t size) {
    FuzzEnvironment::Prepare();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t split = std::min(input.find('\0'), input.size());
    const std::string_view settings = input.substr(0, split);
    const std::string_view server = split < input.size() ? input.substr(split + 1) : std::string_view();

    const std::string program = FuzzEnvironment::ScratchFolder() + "/program/";
    std::filesystem::create_directories(program);
    std::ofstream(program + "hiscoreserver.txt", std::ios::binary | std::ios::trunc)
        .write(server.data(), static_cast<std::streamsize>(server.size()));
    SetSetting("programdir", program.c_str());
    SetSetting("encryptionkey", "c2NvcmVzS2V5");
    const FuzzInputFile file("settings.xml", reinterpret_cast<const uint8_t*>(settings.data()),
                             settings.size());

    THvHiscores client(false);
    const std::string url = client.GetServerUrl().CStr();
    if (url.empty() || url.size() > 511 || url.find('\n') != std::string::npos ||
        std::isspace(static_cast<unsigned char>(url.back())))
        std::abort();
    str error;
    bool accepted = true;
    if (client.CheckRequest(error, accepted) != THvHiscores::kFailed || accepted || error.IsEmpty())
        std::abort();
    ClearSettings();
    return 0;
}
