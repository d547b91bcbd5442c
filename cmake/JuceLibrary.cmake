# The JUCE modules are the largest translation units of the build. They are compiled once per
# build directory, into one static library that the plug-in's shared code, its format wrappers,
# the host tests and every other JUCE test and benchmark link.
#
# gravlox_add_juce_library(<name> PLUGIN <shared-code target> MODULES <juce::module>...
#                          DEFINITIONS <JUCE setting>...)
#  - The module sources see the plug-in's own definitions (JucePlugin_*, JUCE_SHARED_CODE, copied
#    from the shared-code target once all of them are set), so they are compiled exactly as
#    JUCE compiles them into a plug-in.
#  - DEFINITIONS (the framework's settings: JUCE_USE_FLAC=0, ...) are public: every file that
#    includes a JUCE header sees the same settings as the modules were compiled with.
#  - Users get the modules' include paths and definitions; the plug-in's own definitions stay
#    private, they reach the plug-in's code through the shared-code target.
function(gravlox_add_juce_library name)
    cmake_parse_arguments(ARG "" "PLUGIN" "MODULES;DEFINITIONS" ${ARGN})
    add_library(${name} STATIC)
    # Linked privately: JUCE's module targets carry their sources, which would otherwise be
    # compiled again in every target that links this one.
    target_link_libraries(${name} PRIVATE ${ARG_MODULES})
    # Sanitizer builds run little of the framework's code, and its modules compile much
    # faster at -O1 than at -O3.
    if(GRAVLOX_SANITIZE)
        target_compile_options(${name} PRIVATE -O1)
    else()
        target_link_libraries(${name} PRIVATE juce::juce_recommended_config_flags)
    endif()
    # The image codecs that JUCE's own targets get from juce_add_plugin and juce_add_*_app.
    if(TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
        target_link_libraries(${name} PRIVATE juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    endif()
    target_compile_definitions(${name} PUBLIC ${ARG_DEFINITIONS})

    get_target_property(plugin_definitions ${ARG_PLUGIN} COMPILE_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${plugin_definitions})

    target_include_directories(${name} INTERFACE $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${name} INTERFACE
        $<FILTER:$<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>,EXCLUDE,^JucePlugin_|^JUCE_SHARED_CODE|^JUCE_STANDALONE_APPLICATION>)

    set_target_properties(${name} PROPERTIES
        POSITION_INDEPENDENT_CODE TRUE
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN TRUE)
    gravlox_juce_settings(${name})
endfunction()

# gravlox_plugin_wrappers_compile_own_format(<format>...): JUCE's wrapper library for one format
# lists every format's wrapper source, each of which compiles to nothing outside its own format;
# keep only the format's own source.
function(gravlox_plugin_wrappers_compile_own_format)
    foreach(format IN LISTS ARGN)
        get_target_property(sources juce_audio_plugin_client_${format} INTERFACE_SOURCES)
        list(FILTER sources INCLUDE REGEX "/juce_audio_plugin_client_${format}\\.cpp$")
        set_property(TARGET juce_audio_plugin_client_${format} PROPERTY INTERFACE_SOURCES "${sources}")
    endforeach()
endfunction()
