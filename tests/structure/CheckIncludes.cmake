# The direction of the code, read from its includes: the engine and the command-line renderer
# never see JUCE or the plug-in; the editor's controls never see the processor or the editor;
# the editor sees the plug-in only through its model (plugin/EditorModel.h and the plain types
# it names) and never the engine's synthesiser; the plug-in reaches into ui/ only where the
# processor creates its editor.
# Usage: cmake -DROOT=<source folder> -P CheckIncludes.cmake
cmake_minimum_required(VERSION 3.20)

if(NOT ROOT)
    message(FATAL_ERROR "ROOT is not set")
endif()

set(violations "")

# check(<folder> <regex of forbidden include targets> [ALLOW <files relative to ROOT>...])
function(check folder forbidden)
    cmake_parse_arguments(ARG "" "" "ALLOW" ${ARGN})
    file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp)
    if(NOT sources)
        message(FATAL_ERROR "no sources in ${folder}")
    endif()
    foreach(source IN LISTS sources)
        if(source IN_LIST ARG_ALLOW)
            continue()
        endif()
        file(STRINGS ${ROOT}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
        foreach(line IN LISTS includes)
            if(line MATCHES "include[ \t]*[<\"](${forbidden})")
                list(APPEND violations "${source}: ${line}")
            endif()
        endforeach()
    endforeach()
    set(violations ${violations} PARENT_SCOPE)
endfunction()

check(engine "juce|plugin/|ui/|cli/")
check(cli "juce|plugin/|ui/")
check(ui/controls "plugin/|ui/editor/")
check(ui/editor "plugin/(Gravlox|Export[AJF]|Audition|Processor|Parameter|Local|Midi|Host)|synth/")
check(plugin "ui/" ALLOW plugin/ProcessorEditor.cpp)

if(violations)
    list(JOIN violations "\n  " text)
    message(FATAL_ERROR "includes against the direction of the code:\n  ${text}")
endif()
message(STATUS "includes follow the direction of the code")
