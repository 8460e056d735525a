#pragma once

#include "core/base/str.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace TS50 {

// The program's command line as one text (the arguments joined by spaces), and the readers of
// its switches. Every switch is a plain, case-sensitive substring test anywhere in the text.
class TCommandLine {
public:
    // argv[1..] joined by single spaces; an argument holding a space (or nothing) is quoted.
    static str Join(int argc, const char* const* argv);

    static bool Has(const str& commandLine, const char* name);

    // The "options=" pairs: key=value joined by "&"; a value ends at the next "&", or without one
    // at the end of the argument. An argument that held spaces (quoted by Join) keeps them: the
    // readers of switch values take such an argument whole.
    static std::vector<std::pair<str, str>> ParseOptions(const str& commandLine);

    // The code after "--cheat" and one separator, up to the next space. False without the switch.
    static bool GetCheatCode(const str& commandLine, str& code);

    // The text after a switch up to the first space (or the end). False without the switch.
    static bool GetWord(const str& commandLine, const char* name, str& word);

    // The folder after "-wd=": quoted up to the next quote, else up to the first space.
    static bool GetWorkingFolder(const str& commandLine, str& folder);

    // The hexadecimal number after "-wnd=" (the first occurrence); 0 when it does not parse.
    static bool GetHostWindow(const str& commandLine, uint32_t& handle);

    // The browser program after "-host=": at most 259 characters, up to the first white space.
    static bool GetHostProgram(const str& commandLine, str& program);
};

} // namespace TS50
