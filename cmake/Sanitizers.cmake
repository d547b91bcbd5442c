# GRAVLOX_SANITIZE applies to every target configured after this point.
if(GRAVLOX_SANITIZE)
    add_compile_options(-fsanitize=${GRAVLOX_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${GRAVLOX_SANITIZE})
endif()
