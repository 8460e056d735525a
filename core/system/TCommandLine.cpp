/*
 * Flattens argv into one text and pulls switch values back out of it by substring search. Join
 * puts quotes round an argument that holds a space, and SwitchText recognises those quotes later,
 * so a value with spaces survives the round trip. The readers slice views of the caller's text and
 * turn only the final pieces into str. When the switch is missing, the getters leave their output
 * argument untouched.
 */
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

// The text after the first occurrence of a switch. When the switch opens an argument that the
// joining of argv quoted (it held a space), the text ends at the closing quote and `quoted` is set:
// the whole argument is the value, spaces and all.
struct TSwitchText {
    bool found = false;
    bool quoted = false;
    std::string_view text;
};
TSwitchText SwitchText(std::string_view text, const char* name) {
    TSwitchText result;
    const size_t at = text.find(name);
    if (at == std::string_view::npos) return result;
    result.found = true;
    const size_t start = at + std::string_view(name).size();
    // The quote must open an argument, so it stands at index 0 or right after a space. In "-wd=/my
    // dir" the switch is found at 1 and the text is /my dir; in x"-wd=/my dir" the quote follows
    // an x, so the text runs on to the end of the line.
    result.quoted = at > 0 && text[at - 1] == '"' && (at == 1 || text[at - 2] == ' ');
    const size_t end = result.quoted ? text.find('"', start) : std::string_view::npos;
    result.text = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    return result;
}
} // namespace

str TCommandLine::Join(int argc, const char* const* argv) {
    std::string joined;
    for (int i = 1; i < argc; ++i) {
        // A null entry counts as an empty argument and comes out as a pair of quotes.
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
    const TSwitchText options = SwitchText(commandLine.CStr(), "options=");
    if (!options.found) return pairs;
    std::string_view rest = options.text;
    // options=a=1&b=2 gives (a, 1), then (b, 2). A leading space or a rest without an equals sign
    // ends the list; repeated keys are all kept, in order.
    while (!rest.empty() && rest.front() != ' ') {
        const size_t equals = rest.find('=');
        if (equals == std::string_view::npos) break;
        const std::string_view key = rest.substr(0, equals);
        rest = rest.substr(equals + 1);
        // A value ends at the first "&" of the rest (another pair follows); without one, at the
        // end of the options argument: its closing quote, or else the first space.
        const size_t ampersand = rest.find('&');
        std::string_view value;
        if (ampersand != std::string_view::npos) {
            value = rest.substr(0, ampersand);
            rest = rest.substr(ampersand + 1);
        } else {
            value = options.quoted ? rest : rest.substr(0, rest.find(' '));
            rest = std::string_view();
        }
        pairs.emplace_back(Make(key), Make(value));
    }
    return pairs;
}

bool TCommandLine::GetCheatCode(const str& commandLine, str& code) {
    const std::string_view text = commandLine.CStr();
    const size_t at = text.find("--cheat");
    if (at == std::string_view::npos) return false;
    const size_t start = at + 8; // the switch and one separator
    // A bare --cheat at the end still counts as present, with an empty code. Its start, 8, lies
    // past the 7 characters, where substr would throw.
    if (start >= text.size()) {
        code = str("");
        return true;
    }
    const std::string_view rest = text.substr(start);
    code = Make(rest.substr(0, rest.find(' ')));
    return true;
}

// The name must include its separator: "-lang" on -lang=en would give =en.
bool TCommandLine::GetWord(const str& commandLine, const char* name, str& word) {
    const TSwitchText value = SwitchText(commandLine.CStr(), name);
    if (!value.found) return false;
    word = Make(value.quoted ? value.text : value.text.substr(0, value.text.find(' ')));
    return true;
}

bool TCommandLine::GetWorkingFolder(const str& commandLine, str& folder) {
    const TSwitchText value = SwitchText(commandLine.CStr(), "-wd=");
    if (!value.found) return false;
    std::string_view rest = value.text;
    // Either the whole argument is quoted, as in "-wd=/a b", or only the value, as in -wd="/a b";
    // the second form loses its opening quote below.
    if (value.quoted) {
        folder = Make(rest);
    } else if (!rest.empty() && rest.front() == '"') {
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
    // strtoul needs zero-terminated text, which holds because the view reaches the string's end.
    // It stops at the first non-hexadecimal character, so -wnd=1A2 -x gives 0x1A2.
    handle = static_cast<uint32_t>(std::strtoul(text.data() + start, nullptr, 16));
    return true;
}

bool TCommandLine::GetHostProgram(const str& commandLine, str& program) {
    const TSwitchText value = SwitchText(commandLine.CStr(), "-host=");
    if (!value.found) return false;
    const std::string_view rest = value.text;
    size_t end = 0;
    // The cast keeps isspace defined for bytes above 127, as in UTF-8 paths.
    while (end < rest.size() && end < 259 &&
           (value.quoted || !std::isspace(static_cast<unsigned char>(rest[end]))))
        ++end;
    program = Make(rest.substr(0, end));
    return true;
}

} // namespace TS50
