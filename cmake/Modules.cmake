# Helpers that keep each folder's CMakeLists.txt to one or two lines.

# Adds a folder with a CMakeLists.txt (below the repository) once, however often it is asked for.
function(ts_add_folder folder)
    get_property(added GLOBAL PROPERTY TS_ADDED_FOLDERS)
    if(NOT folder IN_LIST added)
        set_property(GLOBAL APPEND PROPERTY TS_ADDED_FOLDERS ${folder})
        add_subdirectory(${CMAKE_SOURCE_DIR}/${folder})
    endif()
endfunction()

# Adds the folders below ROOT that hold a CMakeLists.txt, at any depth; a folder that has one
# looks after its own subfolders.
function(ts_add_subfolders root)
    file(GLOB children LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/${root}/*)
    foreach(child ${children})
        if(IS_DIRECTORY ${child})
            if(EXISTS ${child}/CMakeLists.txt)
                file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${child})
                ts_add_folder(${rel})
            else()
                file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${child})
                ts_add_subfolders(${rel})
            endif()
        endif()
    endforeach()
endfunction()

# ts_module(NAME [DEPS target...] [SOURCES file...])
# A static library ts_NAME from the folder's .cpp files (or the given SOURCES), with the
# repository root on the include path. DEPS declares, in one line, every module whose headers the
# folder's files include (ts_base, ts_render, ...) and the system libraries they use (ts::png, ...);
# what a module links follows from it. The build checks every quoted include of the folder's
# files against DEPS (see ts_check_modules). Modules under core/ and platform/ form the engine.
function(ts_module name)
    cmake_parse_arguments(M "" "" "DEPS;SOURCES" ${ARGN})
    if(NOT M_SOURCES)
        file(GLOB M_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    endif()
    # An empty module still links; its folder fills in as the subsystem is built.
    set(stub ${CMAKE_BINARY_DIR}/generated/ts_module_stub.cpp)
    if(NOT EXISTS ${stub})
        file(WRITE ${stub} "// intentionally empty\n")
    endif()
    add_library(ts_${name} STATIC ${M_SOURCES} ${stub})
    target_include_directories(ts_${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(ts_${name} PUBLIC ${M_DEPS} Threads::Threads)
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    set_target_properties(ts_${name} PROPERTIES TS_FOLDER "${folder}" TS_DEPS "${M_DEPS}")
    set_property(GLOBAL APPEND PROPERTY TS_MODULES ts_${name})
    if(folder MATCHES "^game/")
        set_property(GLOBAL APPEND PROPERTY TS_GAME_MODULES ts_${name})
    elseif(folder MATCHES "^(core|platform)/")
        set_property(GLOBAL APPEND PROPERTY TS_ENGINE_MODULES ts_${name})
    endif()
endfunction()

# The layer of a module folder: core < platform < game, and tests/ may use them all.
function(_ts_layer folder out)
    if(folder MATCHES "^core/")
        set(${out} 1 PARENT_SCOPE)
    elseif(folder MATCHES "^platform/")
        set(${out} 2 PARENT_SCOPE)
    elseif(folder MATCHES "^game/")
        set(${out} 3 PARENT_SCOPE)
    else()
        set(${out} 4 PARENT_SCOPE)
    endif()
endfunction()

# Walks the declared graph from module; a module met again on the current path is a cycle.
function(_ts_visit module path)
    get_property(done GLOBAL PROPERTY _TS_VISITED)
    if(module IN_LIST done)
        return()
    endif()
    if(module IN_LIST path)
        list(APPEND path ${module})
        string(REPLACE ";" " -> " cycle "${path}")
        message(FATAL_ERROR "The declared module graph has a cycle: ${cycle}")
    endif()
    list(APPEND path ${module})
    get_property(modules GLOBAL PROPERTY TS_MODULES)
    get_target_property(deps ${module} TS_DEPS)
    foreach(dep ${deps})
        if(dep IN_LIST modules)
            _ts_visit(${dep} "${path}")
        endif()
    endforeach()
    set_property(GLOBAL APPEND PROPERTY _TS_VISITED ${module})
endfunction()

# The modules `deps` names and every module they declare, down the graph.
function(_ts_closure deps out)
    get_property(modules GLOBAL PROPERTY TS_MODULES)
    set(result)
    set(queue ${deps})
    while(queue)
        list(POP_FRONT queue dep)
        if(dep IN_LIST modules AND NOT dep IN_LIST result)
            list(APPEND result ${dep})
            get_target_property(more ${dep} TS_DEPS)
            list(APPEND queue ${more})
        endif()
    endwhile()
    set(${out} ${result} PARENT_SCOPE)
endfunction()

# Makes `target` wait for a check of `files` (absolute paths) against the modules in `allowed`
# (cmake/CheckIncludes.cmake). The other arguments are the script's: see there.
function(_ts_include_check name target files allowed owners list user helpers layered)
    set(relative)
    foreach(file ${files})
        file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${file})
        list(APPEND relative ${rel})
    endforeach()
    string(REPLACE ";" "|" relative "${relative}")
    string(REPLACE ";" "|" allowed "${allowed}")
    set(stamp ${CMAKE_BINARY_DIR}/include-check/${name}.stamp)
    add_custom_command(
        OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -DFILES=${relative} -DALLOWED=${allowed}
                -DOWNERS=${owners} -DLIST=${list} -DUSER=${user} -DHELPERS=${helpers} -DLAYERED=${layered}
                -DSTAMP=${stamp} -P ${CMAKE_SOURCE_DIR}/cmake/CheckIncludes.cmake
        DEPENDS ${files} ${CMAKE_SOURCE_DIR}/cmake/CheckIncludes.cmake
        COMMENT "Checking the includes of ${user}"
        VERBATIM)
    add_custom_target(${name}_includes DEPENDS ${stamp})
    foreach(each ${target})
        add_dependencies(${each} ${name}_includes)
    endforeach()
endfunction()

# ts_check_includes(USER TARGETS target... FILES file... DEPS target...)
# Holds files that are not a module's (a test's, a benchmark's, a fuzz harness's) to the modules
# DEPS names: they may include those modules, what those declare in turn, and the tests' own
# helpers below tests/. USER is the declaration the build's message names; the TARGETS wait for
# the check. ts_test_each, ts_bench and ts_fuzz call it.
function(ts_check_includes user)
    cmake_parse_arguments(C "" "" "TARGETS;FILES;DEPS" ${ARGN})
    string(MAKE_C_IDENTIFIER "${user}" name)
    file(RELATIVE_PATH list ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/CMakeLists.txt)
    set_property(GLOBAL APPEND PROPERTY TS_INCLUDE_USERS ${name})
    set_property(GLOBAL PROPERTY TS_INCLUDE_${name}_USER "${user}")
    set_property(GLOBAL PROPERTY TS_INCLUDE_${name}_LIST "${list}")
    set_property(GLOBAL PROPERTY TS_INCLUDE_${name}_TARGETS "${C_TARGETS}")
    set_property(GLOBAL PROPERTY TS_INCLUDE_${name}_FILES "${C_FILES}")
    set_property(GLOBAL PROPERTY TS_INCLUDE_${name}_DEPS "${C_DEPS}")
endfunction()

# Called once, after every module is known. Refuses a declared graph with a cycle or a dependency
# that points up the layers (core/ on platform/ or game/, platform/ on game/), and makes each
# module's build wait for a check of its folder's includes (cmake/CheckIncludes.cmake): an include
# of another module's header, quoted or in angle brackets, that DEPS does not declare stops the
# build. The files given to ts_check_includes are checked the same way against their DEPS.
function(ts_check_modules)
    get_property(modules GLOBAL PROPERTY TS_MODULES)
    set(owners)
    foreach(module ${modules})
        get_target_property(folder ${module} TS_FOLDER)
        list(APPEND owners "${folder}=${module}")
    endforeach()
    string(REPLACE ";" "|" owners "${owners}")
    foreach(module ${modules})
        _ts_visit(${module} "")
        get_target_property(folder ${module} TS_FOLDER)
        get_target_property(deps ${module} TS_DEPS)
        _ts_layer(${folder} layer)
        set(allowed ${module})
        foreach(dep ${deps})
            if(dep IN_LIST modules)
                get_target_property(dep_folder ${dep} TS_FOLDER)
                _ts_layer(${dep_folder} dep_layer)
                if(dep_layer GREATER layer)
                    message(FATAL_ERROR "${folder}/CMakeLists.txt: ${module} may not depend on ${dep} "
                                        "(${dep_folder} is a higher layer)")
                endif()
                list(APPEND allowed ${dep})
            endif()
        endforeach()
        file(GLOB files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.h ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
        _ts_include_check(${module} ${module} "${files}" "${allowed}" "${owners}" ${folder}/CMakeLists.txt
                          ${module} OFF ON)
    endforeach()

    get_property(users GLOBAL PROPERTY TS_INCLUDE_USERS)
    foreach(name ${users})
        foreach(field USER LIST TARGETS FILES DEPS)
            get_property(${field} GLOBAL PROPERTY TS_INCLUDE_${name}_${field})
        endforeach()
        _ts_closure("${DEPS}" allowed)
        _ts_include_check(${name} "${TARGETS}" "${FILES}" "${allowed}" "${owners}" ${LIST} ${USER} ON OFF)
    endforeach()
endfunction()

# The address sanitizer's options for every test run. Its hook on dynamic thread-local storage
# takes a block that happens to start 16 bytes into a page for one with an old C library's header
# and records the two words before it as a range; the leak check's tracer then reads that range and
# crashes after a test has passed, always in the same program, as the heap happens to fall. This C
# library has no such header: the blocks are plain heap memory and are scanned as heap.
set(TS_ASAN_TEST_OPTIONS detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0)

# ts_test(NAME OBJECTS target... [LABEL label] [ENV VAR=value...])
# A GoogleTest program test_NAME from the given object libraries and the tests' shared main; every
# case is one ctest test, labelled LABEL (`ctest -L game/meta/shop` runs that folder's tests). Tests run headless: SDL's offscreen driver, OpenAL Soft's null device, and
# a private data folder so that no test touches the user's saves. The main gives each test source
# file its folder test-home/NAME_<file>, so that cases of different files never share one.
function(ts_test name)
    cmake_parse_arguments(T "" "LABEL" "OBJECTS;ENV" ${ARGN})
    add_executable(test_${name})
    set_target_properties(test_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(test_${name} PRIVATE ${T_OBJECTS} ts_test_main GTest::gtest GTest::gmock Threads::Threads)
    set(env
        SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null
        TS_TEST_HOME=${CMAKE_BINARY_DIR}/test-home TS_TEST_PROGRAM=${name}
        ASAN_OPTIONS=${TS_ASAN_TEST_OPTIONS}
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
        LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan-suppressions.txt
        TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/tsan-suppressions.txt:second_deadlock_stack=1
        ${T_ENV})
    # The software renderer draws on one thread: ThreadSanitizer would see its workers' races, and
    # LeakSanitizer's check at exit, which stops every thread, crashes on them now and then.
    list(APPEND env LP_NUM_THREADS=0)
    # The software renderer rounds some blends differently with 512-bit vectors than with 256-bit
    # ones: the stored frames are drawn as on a machine without AVX-512, whatever this one has.
    list(APPEND env LP_NATIVE_VECTOR_WIDTH=256)
    # The environment travels as a launcher (`env VAR=value ...`): test discovery passes a
    # list-valued ENVIRONMENT property on only up to its first entry.
    set_target_properties(test_${name} PROPERTIES CROSSCOMPILING_EMULATOR "/usr/bin/env;${env}")
    # Listing a sanitized program's tests takes longer than the default 5 s on a busy machine.
    gtest_discover_tests(test_${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 120
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
        PROPERTIES TIMEOUT 1200 LABELS "${T_LABEL}")
endfunction()

# ts_bench(NAME [DEPS target...] [SOURCES file...]): a benchmark program bench_NAME. Its sources
# and the headers beside them are held to DEPS (ts_check_includes).
function(ts_bench name)
    cmake_parse_arguments(B "" "" "DEPS;SOURCES" ${ARGN})
    if(NOT B_SOURCES)
        file(GLOB B_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    endif()
    add_executable(bench_${name} ${B_SOURCES})
    set_target_properties(bench_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
    target_include_directories(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_libraries(bench_${name} PRIVATE ${B_DEPS} benchmark::benchmark Threads::Threads)
    set(files)
    foreach(source ${B_SOURCES})
        get_filename_component(source ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        get_filename_component(folder ${source} DIRECTORY)
        file(GLOB headers CONFIGURE_DEPENDS ${folder}/*.h)
        list(APPEND files ${source} ${headers})
    endforeach()
    list(REMOVE_DUPLICATES files)
    ts_check_includes("ts_bench(${name})" TARGETS bench_${name} FILES ${files} DEPS ${B_DEPS})
endfunction()

# With clang, every test file reuses one precompiled header of the test framework and the standard
# library: parsing them was most of a test file's compile. The header is built once, by a target
# compiled as the test files are (the same options, definitions and test libraries).
function(_ts_test_header_reuse target)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        return()
    endif()
    if(NOT TARGET ts_test_header)
        set(source ${CMAKE_BINARY_DIR}/generated/ts_test_header.cpp)
        file(WRITE ${source} "// The precompiled header's own translation unit.\n")
        add_library(ts_test_header OBJECT ${source})
        target_include_directories(ts_test_header PRIVATE ${CMAKE_SOURCE_DIR})
        target_link_libraries(ts_test_header PUBLIC GTest::gtest GTest::gmock Threads::Threads)
        target_compile_definitions(ts_test_header PRIVATE
            TS_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TS_BINARY_DIR="${CMAKE_BINARY_DIR}")
        if(TS_SANITIZE OR TS_TSAN)
            target_compile_options(ts_test_header PRIVATE -O0)
        endif()
        target_precompile_headers(ts_test_header PRIVATE
            <gtest/gtest.h> <gmock/gmock.h> <algorithm> <atomic> <functional> <map> <memory> <mutex>
            <string> <thread> <vector>)
    endif()
    target_precompile_headers(${target} REUSE_FROM ts_test_header)
endfunction()

# ts_test_each(PREFIX [DEPS target...] [ENV VAR=value...])
# One test program test_PREFIX for the folder's .cpp files: fewer, larger programs link faster than
# one per file. Each file still compiles as a target of its own, test_PREFIX_<file> (an object
# library), so that a CMakeLists.txt gives one file its definitions, libraries and dependencies by
# that name. The folder's files are held to DEPS (ts_check_includes). The cases are labelled with
# the folder they test (tests/core/system: "core/system"); the whole-program tests of tests/game
# with "program".
function(ts_test_each prefix)
    cmake_parse_arguments(E "" "" "DEPS;ENV" ${ARGN})
    file(GLOB files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    set(targets)
    foreach(f ${files})
        get_filename_component(stem ${f} NAME_WE)
        set(target test_${prefix}_${stem})
        add_library(${target} OBJECT ${f})
        target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
        target_link_libraries(${target} PUBLIC ${E_DEPS} GTest::gtest GTest::gmock Threads::Threads)
        target_compile_definitions(${target} PRIVATE
            TS_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TS_BINARY_DIR="${CMAKE_BINARY_DIR}")
        # The sanitized trees build everything at -O1; a test file only drives the engine, and
        # compiled without optimising it builds in half the time (most of a clean build is tests).
        if(TS_SANITIZE OR TS_TSAN)
            target_compile_options(${target} PRIVATE -O0)
        endif()
        _ts_test_header_reuse(${target})
        list(APPEND targets ${target})
    endforeach()
    file(RELATIVE_PATH tested ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
    if(tested STREQUAL "game")
        set(tested program)
    endif()
    ts_test(${prefix} OBJECTS ${targets} LABEL ${tested} ENV ${E_ENV})
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    ts_check_includes("ts_test_each(${prefix})" TARGETS ${targets} FILES ${files} ${headers} DEPS ${E_DEPS})
endfunction()
