/*
 * Builds a small XML report of system facts and writes it to disk. The facts come from uname and
 * from two /proc texts searched by key, and go into a TinyXML tree that is printed to a string.
 * Building the text is separate from gathering the facts, so it depends only on its arguments.
 */
#include "platform/posix/SystemFactsReport.h"

#include <sys/utsname.h>

#include <tinyxml.h>

#include <fstream>
#include <sstream>

namespace TS50 {

namespace {

std::string ReadText(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    // Streams to the end of the file without asking its size, which /proc files report as 0.
    text << in.rdbuf();
    return text.str();
}

// The value of the first "key : value" line of a /proc file, trimmed; empty when absent.
std::string ProcValue(const std::string& text, const std::string& key) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon);
        // "model name\t: X" leaves "model name\t" before the colon, so the blanks go before the
        // comparison. For a name of blanks only, npos + 1 wraps to 0 and the whole name is erased.
        name.erase(name.find_last_not_of(" \t") + 1);
        if (name != key) continue;
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        value.erase(value.find_last_not_of(" \t\r") + 1);
        return value;
    }
    return {};
}

void AddFact(TiXmlElement& group, const char* name, const std::string& value) {
    // A fact that could not be found leaves no element at all, not an empty one.
    if (value.empty()) return;
    TiXmlElement element(name);
    element.InsertEndChild(TiXmlText(value.c_str()));
    group.InsertEndChild(element);
}

} // namespace

std::string SystemFactsXml(const std::string& cpuinfo, const std::string& meminfo,
                           const std::string& machineName, const std::string& operatingSystem) {
    TiXmlElement system("SystemInformation");
    AddFact(system, "MachineName", machineName);
    AddFact(system, "OperatingSystem", operatingSystem);
    AddFact(system, "Processor", ProcValue(cpuinfo, "model name"));
    AddFact(system, "Memory", ProcValue(meminfo, "MemTotal"));
    TiXmlElement root("DxDiag");
    // InsertEndChild stores a copy, so each element must be complete before it is inserted: facts
    // into the group, the group into the root, the root into the document.
    root.InsertEndChild(system);
    TiXmlDocument document;
    document.InsertEndChild(TiXmlDeclaration("1.0", "UTF-8", ""));
    document.InsertEndChild(root);
    TiXmlPrinter printer;
    document.Accept(&printer);
    return printer.CStr();
}

bool WriteSystemFactsReport(const str& folder) {
    struct utsname names {};
    std::string machineName, operatingSystem;
    if (uname(&names) == 0) {
        machineName = names.nodename;
        operatingSystem = std::string(names.sysname) + " " + names.release;
    }
    const std::string text =
        SystemFactsXml(ReadText("/proc/cpuinfo"), ReadText("/proc/meminfo"), machineName, operatingSystem);
    std::string path = folder.CStr();
    if (!path.empty() && path.back() != '/') path += '/';
    path += "dxdiag.xml";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushing first makes a failed write show in the result; a file that did not open has already
    // left the stream failed.
    return static_cast<bool>(out.flush());
}

} // namespace TS50
