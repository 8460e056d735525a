# cmake -DASSETS=<repository assets/> [-DCONTENT=<rendered content>] -DSCRIPTS=<repository scripts/>
#       -DFOLDER=<program assets folder> -P ProgramFolder.cmake
# Lays out the program folder's assets: a link to every entry of the repository's assets folder and
# of the rendered content folder, and the scripts folder as assets/scripts. An entry name may come
# from one of them only; a "scripts" entry is left out, as the scripts folder takes its place.
# Links whose target went away are removed.
cmake_minimum_required(VERSION 3.25)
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

set(taken)
foreach(source ${ASSETS} ${CONTENT})
    file(GLOB entries LIST_DIRECTORIES true ${source}/*)
    foreach(entry ${entries})
        get_filename_component(name ${entry} NAME)
        if(name STREQUAL "scripts")
            continue() # the scripts folder is assets/scripts
        endif()
        if(name IN_LIST taken)
            message(FATAL_ERROR "${entry}: the name ${name} is already taken by another source of assets/")
        endif()
        list(APPEND taken ${name})
        link_entry(${entry} ${name})
    endforeach()
endforeach()
link_entry(${SCRIPTS} scripts)
