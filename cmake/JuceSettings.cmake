# Settings for every target that compiles JUCE modules.
#  - JUCE's headers are system headers: our warning flags judge our own code only.
#  - GCC 12 reports false -Wdangling-pointer warnings in JUCE's ListenerList.
#  - No link-time optimisation: it makes every link serial and doubles the build.
function(gravlox_juce_settings target)
    get_target_property(juce_modules_dir juce::juce_core INTERFACE_JUCE_MODULE_PATH)
    target_include_directories(${target} SYSTEM PRIVATE ${juce_modules_dir})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -Wno-dangling-pointer)
    endif()
    set_target_properties(${target} PROPERTIES INTERPROCEDURAL_OPTIMIZATION OFF)
endfunction()

# gravlox_precompile_juce_headers(<target> [headers...]): the JUCE headers (and any others given)
# parsed once for all of the target's files, as a precompiled header; parsing them takes most of
# the time of each file that includes them. A precompiled header costs about one and a half
# files' compile time and a few hundred megabytes, so targets of a few files do without one.
function(gravlox_precompile_juce_headers target)
    target_precompile_headers(${target} PRIVATE <juce_audio_processors/juce_audio_processors.h> ${ARGN})
endfunction()

# gravlox_add_juce_test(<name> SOURCES ... [LABELS ...] [LAUNCHER command]): a GoogleTest binary
# for code that uses JUCE. It links the plug-in's shared-code target, so JUCE is not compiled a
# second time, and borrows that target's include paths and definitions, which it keeps private.
# LAUNCHER runs the binary (for listing its tests too), e.g. inside a private X server.
function(gravlox_add_juce_test name)
    cmake_parse_arguments(ARG "" "LAUNCHER" "SOURCES;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/plugin/support/JuceTestMain.cpp)
    target_link_libraries(${name} PRIVATE Gravlox GTest::gtest)
    target_include_directories(${name} PRIVATE
        ${PROJECT_SOURCE_DIR}/tests
        $<TARGET_PROPERTY:Gravlox,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${name} PRIVATE $<TARGET_PROPERTY:Gravlox,COMPILE_DEFINITIONS>)
    gravlox_juce_settings(${name})
    gravlox_warnings(${name})
    list(LENGTH ARG_SOURCES source_count)
    if(source_count GREATER 3)
        gravlox_precompile_juce_headers(${name} <gtest/gtest.h>)
    endif()
    if(ARG_LAUNCHER)
        set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${ARG_LAUNCHER}")
    endif()
    set(labels "")
    if(ARG_LABELS)
        set(labels LABELS ${ARG_LABELS})
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 900 ${labels})
endfunction()
