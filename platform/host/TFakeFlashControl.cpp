/*
 * Stands in for a movie player by recording calls in public members that a test can set and
 * inspect. Create opens it and Destroy closes it; in between, the property and method calls work,
 * and outside that they return false and change nothing.
 */
#include "platform/host/TFakeFlashControl.h"

#include <string_view>

namespace TS50 {

bool TFakeFlashControl::Create(int left, int top, int w, int h, bool block) {
    // Texts, flags and variables are not cleared, so they carry over from one showing to the next.
    x = left, y = top, width = w, height = h, blockInput = block;
    ++creates;
    m_created = true;
    return true;
}

void TFakeFlashControl::Destroy() {
    // A repeated Destroy is not counted, so `destroys` counts real closings.
    if (!m_created) return;
    ++destroys;
    m_created = false;
}

bool TFakeFlashControl::PutText(const char* property, const str& value) {
    if (!m_created) return false;
    texts[property] = value.CStr();
    return true;
}

bool TFakeFlashControl::PutBool(const char* property, bool value) {
    if (!m_created) return false;
    flags[property] = value;
    return true;
}

bool TFakeFlashControl::GetBool(const char* property, bool& value) {
    if (!m_created || std::string_view(property) != "Playing") return false;
    value = playing;
    return true;
}

bool TFakeFlashControl::Call(const char* method, const std::vector<str>& arguments, str& result) {
    if (!m_created) return false;
    const std::string_view name = method;
    // A known name with the wrong number of arguments fails like an unknown one, leaving `result`
    // untouched.
    if (name == "SetVariable" && arguments.size() == 2) {
        variables[arguments[0].CStr()] = arguments[1].CStr();
        result = str();
        return true;
    }
    if (name == "GetVariable" && arguments.size() == 1) {
        const auto found = variables.find(arguments[0].CStr());
        result = found == variables.end() ? str("undefined") : str(found->second.c_str());
        return true;
    }
    return false;
}

} // namespace TS50
