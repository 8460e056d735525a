# cmake/CheckIncludes.cmake over a tree of two modules (core/a, core/b) and a test folder, one case
# a file: what it includes, what it may use, and the message expected (empty: the check passes).
# Run by ctest with CHECK (the script) and WORK (a folder of the test's own).
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
file(WRITE "${WORK}/core/a/A.h" "")
file(WRITE "${WORK}/core/b/Beside.h" "")
file(WRITE "${WORK}/tests/helpers/Helper.h" "")
file(WRITE "${WORK}/tests/support/Support.h" "")
set(owners "core/a=ts_a|core/b=ts_b|tests/support=ts_test_support")
set(module_advice "which core/b/CMakeLists.txt does not declare: add ts_a to the DEPS of ts_b, if the graph allows it")
set(test_advice "which tests/t/CMakeLists.txt does not declare: add ts_a to the DEPS of ts_test_each\\(t\\)\n")

# name | file | its text (lines joined with "/n/") | the modules it may use | expected message (a regex)
set(cases
    "declared, both forms|core/b/Uses.cpp|#include \"core/a/A.h\"/n/#include <core/a/A.h>|ts_b,ts_a|"
    "undeclared, quoted|core/b/Uses.cpp|// a comment/n/#include \"core/a/A.h\"|ts_b|core/b/Uses.cpp:2: includes \"core/a/A.h\" of ts_a, ${module_advice}"
    "undeclared, in angle brackets|core/b/Uses.cpp|#include <vector>/n//n/  #  include <core/a/A.h>|ts_b|core/b/Uses.cpp:3: includes <core/a/A.h> of ts_a, ${module_advice}"
    "undeclared, by a path from the file|core/b/Uses.cpp|#include \"../a/A.h\"|ts_b|core/b/Uses.cpp:1: includes \"../a/A.h\" of ts_a, ${module_advice}"
    "system headers and headers beside the file|core/b/Uses.cpp|#include <SDL2/SDL.h>/n/#include <gtest/gtest.h>/n/#include \"Beside.h\"/n/#include <Beside.h>|ts_b|"
    "a folder no module owns|core/b/Uses.cpp|#include \"core/c/C.h\"|ts_b|core/b/Uses.cpp:1: includes \"core/c/C.h\", which is in no module"
    "a module may not use the tests' helpers|core/b/Uses.cpp|#include \"tests/helpers/Helper.h\"|ts_b|includes \"tests/helpers/Helper.h\", which is in no module"
    "a test, undeclared|tests/t/TTest.cpp|#include <gtest/gtest.h>/n/#include <core/a/A.h>|ts_test_support|tests/t/TTest.cpp:2: includes <core/a/A.h> of ts_a, ${test_advice}"
    "a test, its helpers and its declared modules|tests/t/TTest.cpp|#include \"tests/helpers/Helper.h\"/n/#include <tests/support/Support.h>/n/#include \"core/a/A.h\"|ts_a,ts_test_support|"
    "a test, undeclared support|tests/t/TTest.cpp|#include \"tests/support/Support.h\"|ts_a|includes \"tests/support/Support.h\" of ts_test_support"
)

set(failures "")
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 name)
    list(GET fields 1 file)
    list(GET fields 2 text)
    list(GET fields 3 allowed)
    list(LENGTH fields count)
    set(expected "")
    if(count GREATER 4)
        list(GET fields 4 expected)
    endif()
    string(REPLACE "/n/" "\n" text "${text}")
    string(REPLACE "," "|" allowed "${allowed}")
    file(WRITE "${WORK}/${file}" "${text}\n")
    if(file MATCHES "^tests/")
        set(user "ts_test_each(t)")
        set(list tests/t/CMakeLists.txt)
        set(helpers ON)
        set(layered OFF)
    else()
        set(user ts_b)
        set(list core/b/CMakeLists.txt)
        set(helpers OFF)
        set(layered ON)
    endif()
    execute_process(
        COMMAND ${CMAKE_COMMAND} -DROOT=${WORK} -DFILES=${file} -DALLOWED=${allowed} -DOWNERS=${owners}
                -DLIST=${list} -DUSER=${user} -DHELPERS=${helpers} -DLAYERED=${layered}
                -DSTAMP=${WORK}/stamp -P ${CHECK}
        RESULT_VARIABLE result ERROR_VARIABLE output OUTPUT_VARIABLE ignored)
    file(REMOVE "${WORK}/${file}")
    # The message comes wrapped at word boundaries; compare it as one line.
    string(REGEX REPLACE "[ \n]+" " " flat "${output}")
    string(REGEX REPLACE "[ \n]+" " " expected_flat "${expected}")
    if(expected STREQUAL "")
        if(NOT result EQUAL 0 OR NOT EXISTS "${WORK}/stamp")
            string(APPEND failures "${name}: refused\n${output}\n")
        endif()
    elseif(result EQUAL 0)
        string(APPEND failures "${name}: passed, expected a refusal\n")
    elseif(NOT flat MATCHES "${expected_flat}")
        string(APPEND failures "${name}: expected \"${expected}\", got\n${output}\n")
    elseif(EXISTS "${WORK}/stamp")
        string(APPEND failures "${name}: refused but left its stamp\n")
    endif()
    file(REMOVE "${WORK}/stamp")
endforeach()

if(failures)
    message(FATAL_ERROR "${failures}")
endif()
