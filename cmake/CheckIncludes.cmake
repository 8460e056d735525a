# Checks the includes of a set of files against the modules they may use: every include of a
# project header, quoted ("core/render/TRenderer.h") or in angle brackets (<core/render/TRenderer.h>),
# must lead into a module the files' CMakeLists.txt declares. Run by the build (see
# ts_check_modules) with
#   ROOT      the repository
#   FILES     the files to check, relative to ROOT, separated by "|"
#   ALLOWED   the modules they may include, separated by "|"
#   OWNERS    folder=target of every module, separated by "|"
#   LIST      the CMakeLists.txt that declares them, relative to ROOT
#   USER      what that file declares them with (ts_sprite, ts_test_each(core_sprite), ...)
#   HELPERS   ON when they may also include the tests' own helpers (files below tests/ that no
#             module owns)
#   LAYERED   ON for a module, whose dependencies must also fit the layers
#   STAMP     the file written when the check passes
# An include without a folder in its path is a header beside the file or a system header; an include
# in angle brackets is a project header when its first folder is one of ROOT's.
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" files "${FILES}")
string(REPLACE "|" ";" allowed "${ALLOWED}")
string(REPLACE "|" ";" owners "${OWNERS}")

# The module that owns a path below ROOT: the one whose folder is the longest prefix of the path's
# folder (generated headers live below their module's folder too, as core/model/proto/).
function(owner_of path out)
    get_filename_component(folder "${path}" DIRECTORY)
    set(best "")
    set(best_length 0)
    foreach(entry ${owners})
        string(FIND "${entry}" "=" at)
        string(SUBSTRING "${entry}" 0 ${at} owner_folder)
        math(EXPR after "${at} + 1")
        string(SUBSTRING "${entry}" ${after} -1 owner)
        string(LENGTH "${owner_folder}" length)
        if((folder STREQUAL owner_folder OR folder MATCHES "^${owner_folder}/") AND length GREATER best_length)
            set(best ${owner})
            set(best_length ${length})
        endif()
    endforeach()
    set(${out} "${best}" PARENT_SCOPE)
endfunction()

# Where an include of `file` leads, relative to ROOT; empty when it is not the project's. A quoted
# include is looked for beside the file first, as the compiler does.
function(resolve file include angle out)
    set(${out} "" PARENT_SCOPE)
    if(NOT include MATCHES "/")
        return()
    endif()
    get_filename_component(folder "${file}" DIRECTORY)
    if(NOT angle AND (EXISTS "${ROOT}/${folder}/${include}" OR include MATCHES "^\\.\\.?/"))
        cmake_path(SET path NORMALIZE "${folder}/${include}")
    else()
        set(path "${include}")
    endif()
    string(REGEX MATCH "^[^/]*" first "${path}")
    if(angle AND NOT IS_DIRECTORY "${ROOT}/${first}")
        return() # a system header
    endif()
    set(${out} "${path}" PARENT_SCOPE)
endfunction()

set(pattern "^[ \t]*#[ \t]*include[ \t]*(\"[^\"]*\"|<[^>]*>)")
set(errors "")
foreach(file ${files})
    file(STRINGS "${ROOT}/${file}" lines REGEX "${pattern}")
    if(NOT lines)
        continue()
    endif()
    file(READ "${ROOT}/${file}" text)
    foreach(line IN LISTS lines)
        string(REGEX MATCH "${pattern}" written "${line}")
        string(REGEX REPLACE "${pattern}" "\\1" written "${written}")
        string(LENGTH "${written}" length)
        math(EXPR length "${length} - 2")
        string(SUBSTRING "${written}" 1 ${length} include)
        set(angle OFF)
        if(written MATCHES "^<")
            set(angle ON)
        endif()
        resolve("${file}" "${include}" ${angle} path)
        if(path STREQUAL "")
            continue()
        endif()
        owner_of("${path}" owner)
        if(owner STREQUAL "" AND HELPERS AND path MATCHES "^tests/")
            continue() # a test's own helper
        endif()
        if(owner STREQUAL "" OR NOT owner IN_LIST allowed)
            string(FIND "${text}" "${line}" at)
            string(SUBSTRING "${text}" 0 ${at} before)
            string(REGEX MATCHALL "\n" breaks "${before}")
            list(LENGTH breaks number)
            math(EXPR number "${number} + 1")
            if(owner STREQUAL "")
                string(APPEND errors "${file}:${number}: includes ${written}, which is in no module\n")
            else()
                set(advice "")
                if(LAYERED)
                    set(advice ", if the graph allows it")
                endif()
                string(APPEND errors "${file}:${number}: includes ${written} of ${owner}, which ${LIST} "
                                     "does not declare: add ${owner} to the DEPS of ${USER}${advice}\n")
            endif()
        endif()
    endforeach()
endforeach()

if(errors)
    file(REMOVE "${STAMP}")
    message(FATAL_ERROR "Undeclared include:\n${errors}")
endif()
file(WRITE "${STAMP}" "")
