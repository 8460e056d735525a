# Checks one module's folder: every quoted include of another module's header must name a module
# the folder's CMakeLists.txt declares in DEPS. Run by the build (see ts_check_modules) with
#   ROOT     the repository
#   FOLDER   the module's folder below ROOT
#   MODULE   the module's target name
#   ALLOWED  the module and the modules it declares, separated by "|"
#   OWNERS   folder=target of every module, separated by "|"
#   STAMP    the file written when the check passes
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" allowed "${ALLOWED}")
string(REPLACE "|" ";" owners "${OWNERS}")

# The module that owns an included path: the one whose folder is the longest prefix of the path's
# folder (generated headers live below their module's folder too, as core/model/proto/).
function(owner_of include out)
    get_filename_component(folder "${include}" DIRECTORY)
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

file(GLOB files ${ROOT}/${FOLDER}/*.h ${ROOT}/${FOLDER}/*.cpp)
set(errors "")
foreach(file ${files})
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]*/[^\"]*\"")
    file(READ "${file}" text)
    file(RELATIVE_PATH shown "${ROOT}" "${file}")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" include "${line}")
        owner_of("${include}" owner)
        if(owner STREQUAL "")
            string(APPEND errors "${shown}: includes \"${include}\", which is in no module\n")
        elseif(NOT owner IN_LIST allowed)
            string(FIND "${text}" "${line}" at)
            string(SUBSTRING "${text}" 0 ${at} before)
            string(REGEX MATCHALL "\n" breaks "${before}")
            list(LENGTH breaks number)
            math(EXPR number "${number} + 1")
            string(APPEND errors
                "${shown}:${number}: includes \"${include}\" of ${owner}, which ${FOLDER}/CMakeLists.txt "
                "does not declare: add ${owner} to the DEPS of ${MODULE}, if the graph allows it\n")
        endif()
    endforeach()
endforeach()

if(errors)
    file(REMOVE "${STAMP}")
    message(FATAL_ERROR "Undeclared include:\n${errors}")
endif()
file(WRITE "${STAMP}" "")
