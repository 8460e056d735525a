# cmake -DASSETS=<repository assets/> -DSCRIPTS=<repository scripts/> -DFOLDER=<program assets folder>
#       -P ProgramFolder.cmake
# Lays out the program folder's assets: a link to every entry of the repository's assets folder,
# and the scripts folder as assets/scripts. Links whose target went away are removed.
file(MAKE_DIRECTORY ${FOLDER})

file(GLOB present LIST_DIRECTORIES true ${FOLDER}/*)
foreach(entry ${present})
    if(IS_SYMLINK ${entry} AND NOT EXISTS ${entry})
        file(REMOVE ${entry})
    endif()
endforeach()

function(link_entry target name)
    set(link ${FOLDER}/${name})
    if(IS_SYMLINK ${link})
        file(READ_SYMLINK ${link} current)
        if(current STREQUAL target)
            return()
        endif()
        file(REMOVE ${link})
    elseif(EXISTS ${link})
        message(WARNING "${link} is not a link; left as it is")
        return()
    endif()
    file(CREATE_LINK ${target} ${link} SYMBOLIC)
endfunction()

file(GLOB entries LIST_DIRECTORIES true ${ASSETS}/*)
foreach(entry ${entries})
    get_filename_component(name ${entry} NAME)
    if(NOT name STREQUAL "scripts")
        link_entry(${entry} ${name})
    endif()
endforeach()
link_entry(${SCRIPTS} scripts)
