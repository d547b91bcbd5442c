# Each plug-in binary exports its format's entry points and nothing else (vst3.map, lv2.map).
# Hidden visibility alone is not enough: GCC gives the dispatchers of the engine's
# target_clones functions default visibility, and the standard library's template copies
# stay global too. A host (or an LD_PRELOAD library) with a symbol of the same name would
# otherwise take the plug-in's calls to it.
function(gravlox_limit_exported_symbols)
    foreach(format IN ITEMS VST3 LV2)
        string(TOLOWER "${format}" name)
        set(map "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${name}.map")
        target_link_options(Gravlox_${format} PRIVATE "LINKER:--version-script=${map}")
        set_property(TARGET Gravlox_${format} APPEND PROPERTY LINK_DEPENDS "${map}")
    endforeach()
endfunction()
