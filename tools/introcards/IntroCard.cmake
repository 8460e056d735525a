# cmake -DCARD=<introlvlN.card> -DVIGNETTE=<file.vignette> -DSVG=<out.svg> -DRSVG=<rsvg-convert>
#       -DOUT=<introlvlN.png> -P IntroCard.cmake
# Makes a level's intro picture (500 by 300, centred on the intro card; wider when the game moves it)
# from a card recipe: the vignette's picture in a gold oval on the left, and on the right "LEVEL N"
# (N from the card's file name), the title and up to three lines of advice. A recipe is a list of
# lines:
#   vignette FILE        the picture in the oval (a file of SVG elements drawn in a 220 by 300 box,
#                        clipped to the oval centred at (110, 150), 96 by 124; relative to the card)
#   accent STONE         ruby, emerald or sapphire (default ruby): fills @ACCENT@, @ACCENTDARK@ and
#                        @ACCENTLIGHT@ in the vignette and marks the title's rule
#   title TEXT           the level's name, shrunk to fit when it is long
#   advice TEXT          one line of advice, up to three lines
#   moved PIXELS         the game draws this level's picture moved that far across from the card's
#                        middle (negative: to the left); the picture is made twice as much wider on
#                        that side, so that what is drawn on it still stands in the card's middle
# "#" starts a comment line. @LEVEL@ in the vignette is the level number.
cmake_minimum_required(VERSION 3.25)

get_filename_component(name ${CARD} NAME_WE)
string(REGEX MATCH "[0-9]+$" level "${name}")
if(level STREQUAL "")
    message(FATAL_ERROR "${CARD}: the card's name must end in its level number")
endif()

set(accent ruby)
set(title "")
set(advice "")
set(moved 0)
file(STRINGS ${CARD} lines ENCODING UTF-8)
foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*(#|$)")
        continue()
    endif()
    if(NOT line MATCHES "^([a-z]+)[ \t]+(.*[^ \t])[ \t]*$")
        message(FATAL_ERROR "${CARD}: cannot read the line: ${line}")
    endif()
    set(key ${CMAKE_MATCH_1})
    set(value "${CMAKE_MATCH_2}")
    if(key STREQUAL "accent")
        set(accent ${value})
    elseif(key STREQUAL "title")
        set(title "${value}")
    elseif(key STREQUAL "advice")
        list(APPEND advice "${value}")
    elseif(key STREQUAL "moved")
        if(NOT value MATCHES "^-?[0-9]+$")
            message(FATAL_ERROR "${CARD}: moved takes a whole number of pixels, not ${value}")
        endif()
        set(moved ${value})
    elseif(NOT key STREQUAL "vignette")
        message(FATAL_ERROR "${CARD}: unknown line: ${line}")
    endif()
endforeach()
list(LENGTH advice advice_lines)
if(title STREQUAL "" OR advice_lines GREATER 3)
    message(FATAL_ERROR "${CARD}: a card has a title and at most three lines of advice")
endif()

# The stones of the palette: face, outline and glint.
if(accent STREQUAL "ruby")
    set(stone "#b3234a")
    set(stone_dark "#5a1030")
    set(stone_light "#ffb0c0")
elseif(accent STREQUAL "emerald")
    set(stone "#1f9e77")
    set(stone_dark "#0d5a42")
    set(stone_light "#9ff0d0")
elseif(accent STREQUAL "sapphire")
    set(stone "#2f5fd0")
    set(stone_dark "#1a3580")
    set(stone_light "#9fc0ff")
else()
    message(FATAL_ERROR "${CARD}: the accent is ruby, emerald or sapphire, not ${accent}")
endif()

function(escape_xml text out)
    string(REPLACE "&" "&amp;" text "${text}")
    string(REPLACE "<" "&lt;" text "${text}")
    string(REPLACE ">" "&gt;" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

file(READ ${VIGNETTE} picture)
string(REPLACE "@ACCENT@" "${stone}" picture "${picture}")
string(REPLACE "@ACCENTDARK@" "${stone_dark}" picture "${picture}")
string(REPLACE "@ACCENTLIGHT@" "${stone_light}" picture "${picture}")
string(REPLACE "@LEVEL@" "${level}" picture "${picture}")

# The title takes 40 pixels, less when it is long (about 0.5 em a letter in 260 pixels).
string(LENGTH "${title}" title_length)
math(EXPR title_size "520 / ${title_length}")
if(title_size GREATER 40)
    set(title_size 40)
endif()
escape_xml("${title}" title)

# Advice lines 30 pixels apart, the block centred on y 198.
math(EXPR first_line "198 - 15 * (${advice_lines} - 1)")
set(advice_text "")
set(y ${first_line})
foreach(text IN LISTS advice)
    escape_xml("${text}" text)
    string(APPEND advice_text "  <text x=\"350\" y=\"${y}\" text-anchor=\"middle\" font-family=\"EB Garamond\" font-size=\"22\" fill=\"#30021c\">${text}</text>\n")
    math(EXPR y "${y} + 30")
endforeach()

# A picture the game moves across from the card's middle is wider by twice that on the side it moves
# to, the card drawn in the rest of it.
if(moved LESS 0)
    math(EXPR widening "-2 * ${moved}")
    set(card_left ${widening})
else()
    math(EXPR widening "2 * ${moved}")
    set(card_left 0)
endif()
math(EXPR width "500 + ${widening}")

file(WRITE ${SVG} "<?xml version=\"1.0\" encoding=\"UTF-8\"?>
<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"${width}\" height=\"300\" viewBox=\"0 0 ${width} 300\">
  <defs>
    <linearGradient id=\"cardgold\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\"><stop offset=\"0\" stop-color=\"#fbe8b0\"/><stop offset=\"0.5\" stop-color=\"#c9973b\"/><stop offset=\"1\" stop-color=\"#8a6220\"/></linearGradient>
    <clipPath id=\"cardoval\"><ellipse cx=\"110\" cy=\"150\" rx=\"96\" ry=\"124\"/></clipPath>
  </defs>
  <g transform=\"translate(${card_left} 0)\">
  <g clip-path=\"url(#cardoval)\">
${picture}
  </g>
  <ellipse cx=\"110\" cy=\"150\" rx=\"96\" ry=\"124\" fill=\"none\" stroke=\"url(#cardgold)\" stroke-width=\"5\"/>
  <ellipse cx=\"110\" cy=\"150\" rx=\"88\" ry=\"116\" fill=\"none\" stroke=\"#e8c46e\" stroke-width=\"1\" opacity=\"0.7\"/>
  <text x=\"350\" y=\"62\" text-anchor=\"middle\" font-family=\"EB Garamond\" font-size=\"22\" letter-spacing=\"4\" fill=\"#8a6220\">LEVEL ${level}</text>
  <text x=\"350\" y=\"112\" text-anchor=\"middle\" font-family=\"EB Garamond\" font-style=\"italic\" font-weight=\"bold\" font-size=\"${title_size}\" fill=\"#7e2e6c\">${title}</text>
  <path d=\"M260 132 L440 132\" stroke=\"#c9973b\" stroke-width=\"1.4\"/>
  <path d=\"M350 126 L356 132 L350 138 L344 132 Z\" fill=\"${stone}\" stroke=\"${stone_dark}\" stroke-width=\"0.8\"/>
${advice_text}  </g>
</svg>
")

execute_process(COMMAND ${RSVG} --format=png --output=${OUT} ${SVG} RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    file(REMOVE ${OUT})
    message(FATAL_ERROR "${CARD}: rsvg-convert failed (${result}): ${errors}")
endif()
