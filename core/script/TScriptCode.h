#pragma once

#include "core/base/str.h"

#include <memory>
#include <string>

namespace TS50 {

// One compiled script file: stripped Lua bytecode, loaded with luaL_loadbuffer.
class TScriptCode {
public:
    static constexpr const char* kTypeName = "TScriptCode";

    explicit TScriptCode(std::string bytes) : m_bytes(std::move(bytes)) {}

    const std::string& GetBytes() const { return m_bytes; }
    std::string GetData() const { return m_bytes; }
    int GetLength() const { return static_cast<int>(m_bytes.size()); }

private:
    std::string m_bytes;
};

// The compiled chunk of a script file, compiled once and then cached under its name (without
// "?" options). Empty for an empty name or when the file does not compile; the compile error
// goes to `error` when given. The search path does not affect the result.
std::shared_ptr<TScriptCode> GetScriptCode(const str& name, const str& searchPath, str* error = nullptr);

// Forgets every cached chunk, so that changed files compile again.
void ClearScriptCodeCache();

} // namespace TS50
