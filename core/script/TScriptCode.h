#pragma once

#include "core/asset/TAsset.h"
#include "core/base/str.h"

#include <memory>
#include <string>

namespace TS50 {

// The asset of one compiled script file: stripped Lua bytecode of the engine's own making (the
// file itself must be source), loaded in binary mode.
// It is loaded from construction.
class TScriptCode : public TAsset {
public:
    explicit TScriptCode(std::string bytes);

    static const void* ClassId();
    const char* GetClassName() const override { return "TScriptCode"; }
    bool IsA(TClassId id) const override { return id == &TScriptCode::ClassId || TAsset::IsA(id); }

    const std::string& GetBytes() const { return m_bytes; }
    std::string GetData() const { return m_bytes; }
    int GetLength() const { return static_cast<int>(m_bytes.size()); }

private:
    std::string m_bytes;
};

// The compiled chunk of a script file, compiled once and then kept under its name without "?"
// options (also registered with the asset manager when one exists). Empty for an empty name or
// when the file does not compile; the compile error goes to `error` when given. The search
// path does not affect the result.
std::shared_ptr<TScriptCode> GetScriptCode(const str& name, const str& searchPath, str* error = nullptr);

// Forgets every compiled chunk, so that changed files compile again.
void ClearScriptCodeCache();

} // namespace TS50
