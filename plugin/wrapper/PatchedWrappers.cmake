# The framework's VST3 and LV2 wrappers take the host's state apart before the processor
# sees it, and JUCE 7.0.5 trusts the sizes written in those bytes: a damaged project could
# crash the host or exhaust its memory. The standalone application reads its last sound from
# its settings file the same way. The plug-in's VST3, LV2 and standalone wrappers are therefore
# compiled from a copy of the framework's plug-in client module with
# juce-7.0.5-wrapper-state.patch applied; the patched code takes the bytes apart with
# HostStateFraming.h (the standalone through StandaloneSettings.h) and keeps exceptions inside
# the state callbacks.
#
# juce-7.0.5-lv2-controls.patch, applied after it, gives the LV2 wrapper one input control
# port per parameter instead of patch properties, which hosts store, automate and show with
# the plug-in's values (Lv2ControlPorts.h), and leaves the presets to the build.
#
# juce-7.0.5-vst3-restart.patch tells a VST3 host that the parameters changed after a state
# restore from the message loop instead of from inside the host's call, which deadlocked
# Ardour 7.3 loading a preset file.
#
# The copy is made at configure time; the patched files are rewritten only when their contents
# change, so a reconfigure does not rebuild the wrappers. A patch that no longer applies (another JUCE
# version) stops the configuration.
function(gravlox_use_patched_plugin_wrappers)
    get_target_property(modules_dir juce::juce_core INTERFACE_JUCE_MODULE_PATH)
    set(source "${modules_dir}/juce_audio_plugin_client")
    set(patch_files
        "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/juce-7.0.5-wrapper-state.patch"
        "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/juce-7.0.5-lv2-controls.patch"
        "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/juce-7.0.5-vst3-restart.patch")
    set(stage "${CMAKE_BINARY_DIR}/juce-wrappers/stage")
    set(patched "${CMAKE_BINARY_DIR}/juce-wrappers/juce_audio_plugin_client")

    find_program(GRAVLOX_PATCH patch REQUIRED)

    # The files the patch changes are patched in a staging folder; every other file is copied
    # with its time stamp, so that headers included both from here and from the framework's
    # own folder are recognised as the same file.
    set(targets "")
    foreach(patch_file IN LISTS patch_files)
        file(STRINGS "${patch_file}" patch_targets REGEX "^\\+\\+\\+ b/")
        list(TRANSFORM patch_targets REPLACE "^\\+\\+\\+ b/([^\t\r]*).*" "\\1")
        list(APPEND targets ${patch_targets})
    endforeach()
    list(REMOVE_DUPLICATES targets)
    set(excluded "")
    foreach(target IN LISTS targets)
        get_filename_component(name "${target}" NAME)
        list(APPEND excluded PATTERN "${name}" EXCLUDE)
    endforeach()
    file(COPY "${source}/" DESTINATION "${patched}" ${excluded})

    file(REMOVE_RECURSE "${stage}")
    foreach(target IN LISTS targets)
        get_filename_component(directory "${stage}/${target}" DIRECTORY)
        file(COPY "${source}/${target}" DESTINATION "${directory}")
    endforeach()
    foreach(patch_file IN LISTS patch_files)
        execute_process(
            COMMAND "${GRAVLOX_PATCH}" -p1 --batch --forward --silent -i "${patch_file}"
            WORKING_DIRECTORY "${stage}"
            RESULT_VARIABLE result
            OUTPUT_VARIABLE output
            ERROR_VARIABLE output)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "${patch_file} does not apply to ${source}:\n${output}")
        endif()
    endforeach()
    foreach(target IN LISTS targets)
        file(COPY_FILE "${stage}/${target}" "${patched}/${target}" ONLY_IF_DIFFERENT)
    endforeach()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patch_files})

    # Each format's wrapper library lists the module's sources; they now come from the copy.
    foreach(format IN ITEMS VST3 LV2 Standalone)
        get_target_property(sources juce_audio_plugin_client_${format} INTERFACE_SOURCES)
        list(TRANSFORM sources REPLACE "^${source}/" "${patched}/")
        set_property(TARGET juce_audio_plugin_client_${format} PROPERTY INTERFACE_SOURCES "${sources}")
    endforeach()
endfunction()
