# Fuzz harnesses: one libFuzzer target per reader of outside bytes (fuzz/<name>/).
#
# ts_fuzz(NAME [COST MULTIPLE BASE] [TIME MICROSECONDS MILLISECONDS] [DEPS target...])
# The folder holds <Name>Fuzz.cpp (FuzzOneInput, fuzz/support/FuzzCost.h), an optional seeds/ folder of small
# committed inputs and an optional <Name>Seeds.cpp, a program that writes binary seeds into the
# folder it is given; the build runs it.
# - With TS_FUZZ (clang): fuzz_NAME is a libFuzzer program; `make fuzz` runs it.
# - Otherwise, with the tests: fuzz_NAME is the harness with a replay main, and the ctest test
#   fuzz_NAME_replay feeds it every seed, so that a regression fails the test run.
# Both ways each input is read under the cost check (fuzz/support/FuzzCost.h): past MULTIPLE x its
# size + BASE bytes allocated (by default 256 x its size + 4 MiB), or past MICROSECONDS x its size +
# MILLISECONDS of CPU time (by default 16 us a byte + 2 s; in the replays a multiple, below), the
# harness aborts.
function(ts_fuzz name)
    cmake_parse_arguments(F "" "" "DEPS;COST;TIME" ${ARGN})
    if(NOT F_COST)
        set(F_COST 256 4194304)
    endif()
    if(NOT F_TIME)
        set(F_TIME 16 2000)
    endif()
    list(GET F_COST 0 cost_multiple)
    list(GET F_COST 1 cost_base)
    list(GET F_TIME 0 time_microseconds)
    list(GET F_TIME 1 time_milliseconds)
    # The replays allow four times the time bound, and sixteen times under the thread sanitizer: a
    # machine slower or busier than the one that fuzzed must not fail a seed that passed there.
    if(TS_FUZZ)
        set(time_scale 1)
    elseif(TS_TSAN)
        set(time_scale 16)
    else()
        set(time_scale 4)
    endif()
    math(EXPR time_microseconds "${time_microseconds} * ${time_scale}")
    math(EXPR time_milliseconds "${time_milliseconds} * ${time_scale}")
    file(GLOB harness CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Fuzz.cpp)
    file(GLOB maker CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Seeds.cpp)
    set(seed_dirs)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/seeds)
        list(APPEND seed_dirs ${CMAKE_CURRENT_SOURCE_DIR}/seeds)
    endif()
    if(maker)
        set(out ${CMAKE_BINARY_DIR}/fuzz/seeds/${name})
        add_executable(fuzz_${name}_seeds ${maker})
        set_target_properties(fuzz_${name}_seeds PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
        target_link_libraries(fuzz_${name}_seeds PRIVATE ts_fuzz_support ${F_DEPS} Threads::Threads)
        add_custom_command(
            OUTPUT ${CMAKE_BINARY_DIR}/fuzz/seeds/${name}.made
            COMMAND ${CMAKE_COMMAND} -E rm -rf ${out}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
            COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:fuzz_${name}_seeds> ${out}
            COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/fuzz/seeds/${name}.made
            DEPENDS fuzz_${name}_seeds
            COMMENT "Making the ${name} fuzz seeds")
        add_custom_target(fuzz_${name}_seedset ALL DEPENDS ${CMAKE_BINARY_DIR}/fuzz/seeds/${name}.made)
        list(APPEND seed_dirs ${out})
    endif()

    if(TS_FUZZ)
        add_executable(fuzz_${name} ${harness} ${CMAKE_SOURCE_DIR}/fuzz/entry/FuzzCostEntry.cpp)
        target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
        string(REPLACE ";" "\t" seed_list "${seed_dirs}")
        file(APPEND ${CMAKE_BINARY_DIR}/fuzz/harnesses.txt "${name}\t${CMAKE_BINARY_DIR}/fuzz/fuzz_${name}\t${seed_list}\n")
    else()
        add_executable(fuzz_${name} ${harness} ${CMAKE_SOURCE_DIR}/fuzz/entry/FuzzCostEntry.cpp
                                    $<TARGET_OBJECTS:ts_fuzz_replay>)
    endif()
    target_compile_definitions(fuzz_${name} PRIVATE TS_FUZZ_NAME="${name}"
                               TS_FUZZ_COST_MULTIPLE=${cost_multiple}ull TS_FUZZ_COST_BASE=${cost_base}ull
                               TS_FUZZ_TIME_MICROSECONDS=${time_microseconds}ull
                               TS_FUZZ_TIME_MILLISECONDS=${time_milliseconds}ull)
    set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    target_include_directories(fuzz_${name} PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_libraries(fuzz_${name} PRIVATE ts_fuzz_support ${F_DEPS} Threads::Threads)
    if(maker)
        add_dependencies(fuzz_${name} fuzz_${name}_seedset)
    endif()
    set_property(GLOBAL APPEND PROPERTY TS_FUZZ_TARGETS fuzz_${name})
    # The harness and its seed maker are held to DEPS, besides the harnesses' own support.
    set(checked fuzz_${name})
    if(maker)
        list(APPEND checked fuzz_${name}_seeds)
    endif()
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    ts_check_includes("ts_fuzz(${name})" TARGETS ${checked} FILES ${harness} ${maker} ${headers}
                      DEPS ts_fuzz_support ${F_DEPS})

    if(NOT TS_FUZZ AND TS_TESTS)
        add_test(NAME fuzz_${name}_replay COMMAND fuzz_${name} ${seed_dirs})
        set_tests_properties(fuzz_${name}_replay PROPERTIES
            TIMEOUT 900
            LABELS fuzz
            ENVIRONMENT "ASAN_OPTIONS=${TS_ASAN_TEST_OPTIONS};UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;SDL_VIDEODRIVER=offscreen;ALSOFT_DRIVERS=null")
    endif()
endfunction()
