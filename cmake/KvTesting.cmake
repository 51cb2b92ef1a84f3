# kv_add_test(<name> SOURCES <files...> [LIBS <libs...>] [LOCKS <resources...>]
#             [NATIVE_ONLY] [WINDOWS_ONLY] [TSAN])
#
# One GoogleTest executable per call, registered with ctest. In the Windows
# configuration ctest starts it under Wine (see scripts/wine-run.sh) after the
# wine.start fixture has created the prefix and a persistent wineserver.
# TSAN marks the tests that the ThreadSanitizer configuration builds; that
# configuration builds nothing else; the benchmark configuration builds no tests.
# LOCKS names shared state (an INI file of the Wine prefix, the registry) that
# the test must not use at the same time as other tests naming it.
if(KV_WINDOWS)
    set(KV_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh ${KV_WINEPREFIX})
    add_test(NAME wine.start COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh ${KV_WINEPREFIX} --start)
    add_test(NAME wine.stop COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh ${KV_WINEPREFIX} --stop)
    set_tests_properties(wine.start PROPERTIES FIXTURES_SETUP wine)
    set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine)
endif()

function(kv_add_test name)
    cmake_parse_arguments(T "NATIVE_ONLY;WINDOWS_ONLY;TSAN" "" "SOURCES;LIBS;LOCKS" ${ARGN})
    if(T_NATIVE_ONLY AND KV_WINDOWS)
        return()
    endif()
    if(T_WINDOWS_ONLY AND NOT KV_WINDOWS)
        return()
    endif()
    if(KV_TSAN AND NOT T_TSAN)
        return()
    endif()
    if(KV_BENCH)
        return()
    endif()
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT 600)
    if(T_LOCKS)
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${T_LOCKS}")
    endif()
    if(KV_WINDOWS)
        set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine)
    endif()
endfunction()

# kv_check_imports(<target>): a test that the binary imports system DLLs only.
function(kv_check_imports target)
    if(NOT KV_WINDOWS)
        return()
    endif()
    add_test(NAME imports.${target}
        COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DBINARY=$<TARGET_FILE:${target}>
                -P ${PROJECT_SOURCE_DIR}/cmake/CheckImports.cmake)
endfunction()
