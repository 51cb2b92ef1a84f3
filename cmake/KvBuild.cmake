# Compiler settings shared by every target of a configuration.
set(KV_WINDOWS OFF)
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
    set(KV_WINDOWS ON)
endif()

if(NOT CMAKE_BUILD_TYPE)
    set(CMAKE_BUILD_TYPE RelWithDebInfo)
endif()

add_compile_options(-Wall -Wextra)

if(KV_WINDOWS)
    enable_language(RC)
    # The DLL and the programs import only system DLLs: the compiler's own
    # runtimes (libgcc, libstdc++, winpthread) are linked in.
    add_link_options(-static -static-libgcc -static-libstdc++)
    add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
else()
    if(KV_SANITIZE)
        add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
        add_link_options(-fsanitize=address,undefined)
    endif()
    if(KV_TSAN)
        add_compile_options(-fsanitize=thread)
        add_link_options(-fsanitize=thread)
    endif()
endif()

# Product sources are found from the repository root: #include "engine/Fft.h".
include_directories(${PROJECT_SOURCE_DIR})

# GoogleTest from Debian's sources, built with this configuration's compiler.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
