# kv_glob_library(<name> [LIBS <libs...>]): a static library of every .cpp in
# the current folder. Files ending in Win.cpp are built only for Windows,
# files ending in Posix.cpp only natively; every other file is portable.
function(kv_glob_library name)
    cmake_parse_arguments(L "" "" "LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(KV_WINDOWS)
        list(FILTER sources EXCLUDE REGEX "Posix\\.cpp$")
    else()
        list(FILTER sources EXCLUDE REGEX "Win\\.cpp$")
    endif()
    if(NOT sources)
        return()
    endif()
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC ${L_LIBS})
endfunction()
