# Warning flags for the project's own code. CI turns them into errors
# (GRAVLOX_WARNINGS_AS_ERRORS=ON in scripts/test.sh): the tree is clean and stays so.
option(GRAVLOX_WARNINGS_AS_ERRORS "Treat warnings in the project's own code as errors" OFF)
set(GRAVLOX_WARNING_FLAGS -Wall -Wextra -Wshadow -Wconversion -Wno-sign-conversion)
if(GRAVLOX_WARNINGS_AS_ERRORS)
    list(APPEND GRAVLOX_WARNING_FLAGS -Werror)
endif()

function(gravlox_warnings target)
    target_compile_options(${target} PRIVATE ${GRAVLOX_WARNING_FLAGS})
endfunction()
