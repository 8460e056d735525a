#pragma once

#include "core/online/TFlashControl.h"

#include <map>
#include <string>

namespace TS50 {

// A player control for tests: installed, of a chosen major version, and keeping what it is told.
// While shown it reports "Playing" as `playing`, keeps the texts and flags put into it, and
// answers "GetVariable" from `variables` (an unknown name answers "undefined", as a movie does);
// "SetVariable" stores into `variables`.
class TFakeFlashControl : public TFlashControl {
public:
    bool installed = true;
    int majorVersion = 9;
    bool playing = true;
    std::map<std::string, std::string> texts;
    std::map<std::string, bool> flags;
    std::map<std::string, std::string> variables;
    int x = 0, y = 0, width = 0, height = 0;
    bool blockInput = false;
    int creates = 0, destroys = 0;

    bool IsInstalled() override { return installed; }
    bool Create(int left, int top, int w, int h, bool block) override;
    void Destroy() override;
    bool IsCreated() const override { return m_created; }
    int GetMajorVersion() override { return m_created ? majorVersion : 0; }
    bool PutText(const char* property, const str& value) override;
    bool PutBool(const char* property, bool value) override;
    bool GetBool(const char* property, bool& value) override;
    bool Call(const char* method, const std::vector<str>& arguments, str& result) override;

private:
    bool m_created = false;
};

} // namespace TS50
