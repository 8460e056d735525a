# cmake -DOUTPUT=<file.cpp> -DROOT=<scripts folder> -DFILES="<a.lua|b.lua>" [-DHEADER=<header>]
#       [-DFUNCTION=<name>] -P EmbedScripts.cmake
# Writes Lua sources into one C++ file, each as a raw string literal, found by their path below ROOT
# through FUNCTION (declared in HEADER). Each module that carries Lua embeds its own folder.
string(REPLACE "|" ";" FILES "${FILES}")
if(NOT HEADER)
    set(HEADER "core/script/EmbeddedScripts.h")
endif()
if(NOT FUNCTION)
    set(FUNCTION "FindEmbeddedScript")
endif()
set(body "")
foreach(rel ${FILES})
    file(READ ${ROOT}/${rel} text)
    string(FIND "${text}" ")tslua\"" clash)
    if(NOT clash EQUAL -1)
        message(FATAL_ERROR "${rel} contains the literal delimiter")
    endif()
    string(APPEND body "    {\"${rel}\", R\"tslua(${text})tslua\"},\n")
endforeach()
file(WRITE ${OUTPUT}.tmp
"// Generated from the Lua sources under scripts/; edit those instead.\n"
"#include \"${HEADER}\"\n\n"
"#include <cstring>\n\n"
"namespace TS50 {\n\n"
"namespace {\n"
"struct TEmbeddedScript {\n    const char* name;\n    const char* text;\n};\n"
"const TEmbeddedScript kScripts[] = {\n${body}};\n"
"} // namespace\n\n"
"const char* ${FUNCTION}(const char* name) {\n"
"    for (const TEmbeddedScript& script : kScripts)\n"
"        if (std::strcmp(script.name, name) == 0) return script.text;\n"
"    return nullptr;\n"
"}\n\n"
"} // namespace TS50\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
