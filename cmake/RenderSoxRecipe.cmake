# cmake -DSOX=<sox> -DRECIPE=<recipe.sox> -DOUT=<file.ogg> -P RenderSoxRecipe.cmake
# Runs sox with the recipe's arguments. A recipe is the argument list of one sox command line,
# spread over as many lines as reads well; "#" starts a comment, OUT stands for the output file,
# and inputs may be "|sox ..." pipes (sox runs them through the shell), so one recipe can mix
# several synthesised layers. sox runs with -R (the same noise on every run, so the build repeats
# itself); the recipes' pipes pass -R as well.
cmake_minimum_required(VERSION 3.25)
file(STRINGS ${RECIPE} lines)
set(text "")
foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*$" "" line "${line}")
    string(APPEND text " ${line}")
endforeach()
separate_arguments(args UNIX_COMMAND "-R ${text}")
if(NOT "OUT" IN_LIST args)
    message(FATAL_ERROR "${RECIPE}: the recipe must name OUT, the output file")
endif()
list(TRANSFORM args REPLACE "^OUT$" "${OUT}")
execute_process(COMMAND ${SOX} ${args} RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    file(REMOVE ${OUT})
    message(FATAL_ERROR "${RECIPE}: sox failed (${result}): ${errors}")
endif()
