#include "core/system/TCommandLine.h"

#include <cctype>
#include <cstdlib>
#include <string>
#include <string_view>

namespace TS50 {

namespace {
// The text after the first occurrence of name, or npos.
size_t After(std::string_view text, const char* name) {
    const size_t at = text.find(name);
    return at == std::string_view::npos ? at : at + std::string_view(name).size();
}
str Make(std::string_view text) {
    return str(text.data(), static_cast<int>(text.size()));
}
} // namespace

str TCommandLine::Join(int argc, const char* const* argv) {
    std::string joined;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i] ? argv[i] : "";
        if (i > 1) joined += ' ';
        if (arg.empty() || arg.find(' ') != std::string_view::npos) {
            joined += '"';
            joined += arg;
            joined += '"';
        } else {
            joined += arg;
        }
    }
    return Make(joined);
}

bool TCommandLine::Has(const str& commandLine, const char* name) {
    return std::string_view(commandLine.CStr()).find(name) != std::string_view::npos;
}

std::vector<std::pair<str, str>> TCommandLine::ParseOptions(const str& commandLine) {
    std::vector<std::pair<str, str>> pairs;
    const std::string_view text = commandLine.CStr();
    const size_t start = After(text, "options=");
    if (start == std::string_view::npos) return pairs;
    std::string_view rest = text.substr(start);
    while (!rest.empty() && rest.front() != ' ') {
        const size_t equals = rest.find('=');
        if (equals == std::string_view::npos) break;
        const std::string_view key = rest.substr(0, equals);
        rest = rest.substr(equals + 1);
        // The options are one argument: a value ends at the next "&" (another pair follows) or
        // at the space that ends the argument.
        const size_t end = rest.find_first_of("& ");
        const std::string_view value = rest.substr(0, end);
        rest =
            (end == std::string_view::npos || rest[end] == ' ') ? std::string_view() : rest.substr(end + 1);
        pairs.emplace_back(Make(key), Make(value));
    }
    return pairs;
}

bool TCommandLine::GetCheatCode(const str& commandLine, str& code) {
    const std::string_view text = commandLine.CStr();
    const size_t at = text.find("--cheat");
    if (at == std::string_view::npos) return false;
    const size_t start = at + 8; // the switch and one separator
    if (start >= text.size()) {
        code = str("");
        return true;
    }
    const std::string_view rest = text.substr(start);
    code = Make(rest.substr(0, rest.find(' ')));
    return true;
}

bool TCommandLine::GetWord(const str& commandLine, const char* name, str& word) {
    const std::string_view text = commandLine.CStr();
    const size_t start = After(text, name);
    if (start == std::string_view::npos) return false;
    const std::string_view rest = text.substr(start);
    word = Make(rest.substr(0, rest.find(' ')));
    return true;
}

bool TCommandLine::GetWorkingFolder(const str& commandLine, str& folder) {
    const std::string_view text = commandLine.CStr();
    const size_t start = After(text, "-wd=");
    if (start == std::string_view::npos) return false;
    std::string_view rest = text.substr(start);
    if (!rest.empty() && rest.front() == '"') {
        rest.remove_prefix(1);
        folder = Make(rest.substr(0, rest.find('"')));
    } else {
        folder = Make(rest.substr(0, rest.find(' ')));
    }
    return true;
}

bool TCommandLine::GetHostWindow(const str& commandLine, uint32_t& handle) {
    const std::string_view text = commandLine.CStr();
    const size_t start = After(text, "-wnd=");
    if (start == std::string_view::npos) return false;
    handle = static_cast<uint32_t>(std::strtoul(text.data() + start, nullptr, 16));
    return true;
}

bool TCommandLine::GetHostProgram(const str& commandLine, str& program) {
    const std::string_view text = commandLine.CStr();
    const size_t start = After(text, "-host=");
    if (start == std::string_view::npos) return false;
    std::string_view rest = text.substr(start);
    size_t end = 0;
    while (end < rest.size() && end < 259 && !std::isspace(static_cast<unsigned char>(rest[end])))
        ++end;
    program = Make(rest.substr(0, end));
    return true;
}

} // namespace TS50
