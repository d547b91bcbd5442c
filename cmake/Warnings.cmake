# Warning flags for the project's own (non-JUCE) targets.
function(gravlox_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wconversion -Wno-sign-conversion)
endfunction()
