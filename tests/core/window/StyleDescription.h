/*
 * Runs a string of Lua table fields in a private Lua state and reads the resulting table through a
 * window style, keeping state, table and style alive together for one test object.
 */
#pragma once

#include "core/script/TLuaTable.h"
#include "core/window/TWindowStyle.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <memory>
#include <string>

namespace TS50::test {

// A window's creation table built from Lua text ("x=5, w=7"), read through a window style.
class StyleDescription {
public:
    explicit StyleDescription(const std::string& fields) : m_L(luaL_newstate()) {
        luaL_openlibs(m_L);
        const std::string chunk = "return {" + fields + "}";
        EXPECT_EQ(luaL_dostring(m_L, chunk.c_str()), 0) << lua_tostring(m_L, -1);
        // A successful chunk leaves its one result, the table, on the stack for this wrapper.
        m_table = std::make_unique<TLuaTable>(m_L);
        m_style = std::make_unique<TWindowStyle>(*m_table);
    }
    ~StyleDescription() {
        // Style, table, state: each is released before what it was built on.
        m_style.reset();
        m_table.reset();
        lua_close(m_L);
    }
    StyleDescription(const StyleDescription&) = delete;
    StyleDescription& operator=(const StyleDescription&) = delete;

    const TWindowStyle& Style() const { return *m_style; }

private:
    lua_State* m_L;
    std::unique_ptr<TLuaTable> m_table;
    std::unique_ptr<TWindowStyle> m_style;
};

} // namespace TS50::test
