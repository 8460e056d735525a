#pragma once

#include "core/online/TFlashControl.h"

namespace TS50 {

// The movie player on this platform: not installed. Nothing can be shown and every call fails.
class TNullFlashControl : public TFlashControl {
public:
    bool IsInstalled() override { return false; }
    bool Create(int, int, int, int, bool) override { return false; }
    void Destroy() override {}
    bool IsCreated() const override { return false; }
    int GetMajorVersion() override { return 0; }
    bool PutText(const char*, const str&) override { return false; }
    bool PutBool(const char*, bool) override { return false; }
    bool GetBool(const char*, bool&) override { return false; }
    bool Call(const char*, const std::vector<str>&, str&) override { return false; }
};

} // namespace TS50
