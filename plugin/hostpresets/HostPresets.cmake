# The presets hosts list in their own preset menus (HostPresets.h): written into the LV2
# bundle after the framework's description, and as VST3 preset files into
# ${GRAVLOX_VST3_PRESETS_DIR}, which the setup command installs into ~/.vst3/presets.
# Included from plugin/CMakeLists.txt after the plug-in targets.
add_library(gravlox_host_presets_lib STATIC
    ${CMAKE_CURRENT_LIST_DIR}/HostPresets.cpp
    ${PROJECT_SOURCE_DIR}/plugin/wrapper/HostStateFraming.cpp)
target_include_directories(gravlox_host_presets_lib PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(gravlox_host_presets_lib PUBLIC ostrel)
gravlox_warnings(gravlox_host_presets_lib)

add_executable(gravlox_host_presets ${CMAKE_CURRENT_LIST_DIR}/WriteHostPresets.cpp)
target_link_libraries(gravlox_host_presets PRIVATE gravlox_host_presets_lib)
gravlox_warnings(gravlox_host_presets)

add_dependencies(Gravlox_LV2 gravlox_host_presets)
add_custom_command(TARGET Gravlox_LV2 POST_BUILD
    COMMAND gravlox_host_presets lv2 "$<TARGET_FILE_DIR:Gravlox_LV2>" "${GRAVLOX_LV2_URI}"
    COMMENT "Writing the LV2 presets"
    VERBATIM)

# The files name the VST3 component by the class ID the framework derives from these codes.
get_target_property(manufacturer_code Gravlox JUCE_PLUGIN_MANUFACTURER_CODE)
get_target_property(plugin_code Gravlox JUCE_PLUGIN_CODE)
set(GRAVLOX_VST3_PRESETS_DIR "${CMAKE_CURRENT_BINARY_DIR}/vst3-presets")
add_dependencies(Gravlox_VST3 gravlox_host_presets)
add_custom_command(TARGET Gravlox_VST3 POST_BUILD
    COMMAND gravlox_host_presets vst3 "${GRAVLOX_VST3_PRESETS_DIR}" "${manufacturer_code}" "${plugin_code}"
    COMMENT "Writing the VST3 preset files"
    VERBATIM)
