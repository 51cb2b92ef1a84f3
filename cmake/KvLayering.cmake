# The layering of the tree: the shared platform types, the sound files, the
# parameter record and the engine depend on nothing above them. The links
# are checked when the build is configured; the includes by the test
# "layering", which runs this file as a script:
#   cmake -DKV_SOURCE_DIR=<tree> -P cmake/KvLayering.cmake
if(CMAKE_SCRIPT_MODE_FILE)
    cmake_minimum_required(VERSION 3.25)
endif()

# kv_check_include_layering(<folder> <folders it may include from...>)
function(kv_check_include_layering layer)
    file(GLOB files ${KV_SOURCE_DIR}/${layer}/*.h ${KV_SOURCE_DIR}/${layer}/*.cpp)
    foreach(file ${files})
        file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]*/")
        foreach(line ${includes})
            string(REGEX REPLACE "^[^\"]*\"([^/\"]*)/.*$" "\\1" folder "${line}")
            if(NOT folder IN_LIST ARGN)
                string(STRIP "${line}" line)
                message(SEND_ERROR "${file} includes from a layer above ${layer}/: ${line}")
            endif()
        endforeach()
    endforeach()
endfunction()

# kv_check_link_layering(<target> <forbidden targets...>): fails when the
# target links one of them, directly or through other targets.
function(kv_check_link_layering target)
    set(pending ${target})
    set(seen)
    while(pending)
        list(POP_FRONT pending current)
        if(current IN_LIST seen OR NOT TARGET ${current})
            continue()
        endif()
        list(APPEND seen ${current})
        if(current IN_LIST ARGN)
            message(FATAL_ERROR "${target} links ${current}, a layer above it")
        endif()
        get_target_property(links ${current} LINK_LIBRARIES)
        get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
        foreach(link ${links} ${interface})
            if(link)
                list(APPEND pending ${link})
            endif()
        endforeach()
    endwhile()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
    kv_check_include_layering(platform platform)
    kv_check_include_layering(soundfile soundfile platform)
    kv_check_include_layering(params params platform)
    kv_check_include_layering(engine engine soundfile params platform)
    # The impulse recovery, above the engine, below the pages and the tools.
    kv_check_include_layering(recovery recovery engine soundfile params platform)
    # The LV2 plug-in is a top of its own, beside module/: on the portable layers only.
    kv_check_include_layering(lv2 lv2 engine soundfile params platform)
    return()
endif()

function(kv_check_layering)
    foreach(lower kv_soundfile kv_filter_params kv_engine kv_recovery)
        kv_check_link_layering(${lower} kv_presets kv_preset_com kv_controls kv_convo_filter kv_baseclasses)
    endforeach()
    kv_check_link_layering(korventa_lv2 kv_presets kv_preset_com kv_controls kv_convo_filter kv_baseclasses kv_tools
                           kv_engine_render kv_recovery)
    if(NOT KV_WINDOWS AND NOT KV_TSAN)
        add_test(NAME layering COMMAND ${CMAKE_COMMAND} -DKV_SOURCE_DIR=${PROJECT_SOURCE_DIR} -P
                                       ${PROJECT_SOURCE_DIR}/cmake/KvLayering.cmake)
    endif()
endfunction()
