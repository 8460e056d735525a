// Bytecode seeds for the screen-script harness: LuaJIT's dump of a small dialog script, as it is
// and with one byte changed. Neither may load.
#include <lua.hpp>

#include <cstdio>
#include <string>

namespace {

void Write(const std::string& path, const std::string& bytes) {
    if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
}

int Collect(lua_State*, const void* bytes, size_t size, void* out) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), size);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string folder = argv[1];
    lua_State* L = luaL_newstate();
    const char* const source =
        "PushModal( 'dumped' )\n"
        "MakeDialog{ name = 'dumped', Window{ name = 'panel', x = 10, y = 20, w = 100, h = 50 } }\n"
        "for i = 1, 3 do gCount = ( gCount or 0 ) + i end\n";
    std::string bytes;
    if (luaL_loadstring(L, source) != 0 || lua_dump(L, &Collect, &bytes) != 0 || bytes.empty()) return 1;
    lua_close(L);
    Write(folder + "/bytecode.lua", bytes);
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x5A);
    Write(folder + "/bytecode-changed.lua", bytes);
    return 0;
}
