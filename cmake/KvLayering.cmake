# The layering of the tree: which folder may use which. Arrows point down
# only: every folder of sources has a row below, after the rows of every
# folder it names, and its files include from, and its targets link, its own
# folder and the folders named there and nothing else. The links are checked
# when the build is configured; the includes by the test "layering", which
# runs this file as a script:
#   cmake -DKV_SOURCE_DIR=<tree> -P cmake/KvLayering.cmake
if(CMAKE_SCRIPT_MODE_FILE)
    cmake_minimum_required(VERSION 3.25)
endif()

# "folder -> folders it may use", lowest first.
set(KV_LAYERS
    "platform ->"
    "baseclasses -> platform"
    "params -> platform"
    "soundfile -> platform"
    "engine -> platform params soundfile"
    "recovery -> platform params soundfile engine"
    "controls ->"
    "choosers -> soundfile controls"
    "resources -> choosers"
    "filter -> platform params soundfile engine baseclasses"
    "pages -> platform params soundfile engine recovery baseclasses controls choosers resources filter"
    # The composition root of korventa.dll.
    "module -> platform params baseclasses controls filter pages"
    # The LV2 plug-in is a top of its own, beside module/: on the portable layers only.
    "lv2 -> platform params soundfile engine"
    "bench -> platform params soundfile engine"
    "tools -> platform params soundfile engine recovery baseclasses controls filter lv2"
    "tests -> platform baseclasses params soundfile engine recovery controls choosers resources filter pages module
              lv2 bench tools")

# Sets <prefix>_FOLDERS to the table's folders in order and <prefix>_<folder>
# to the folders each may use, its own among them. Fails on a row that names
# a folder before that folder's own row.
function(kv_read_layers prefix)
    set(folders)
    foreach(row ${KV_LAYERS})
        if(NOT row MATCHES "^([a-z0-9]+) *->(.*)$")
            message(FATAL_ERROR "KvLayering.cmake: a row is not \"folder -> folders\": ${row}")
        endif()
        set(folder ${CMAKE_MATCH_1})
        separate_arguments(uses UNIX_COMMAND "${CMAKE_MATCH_2}")
        foreach(used ${uses})
            if(NOT used IN_LIST folders)
                message(FATAL_ERROR "KvLayering.cmake: ${folder} uses ${used}, which is not below it")
            endif()
        endforeach()
        list(APPEND folders ${folder})
        set(${prefix}_${folder} ${folder} ${uses} PARENT_SCOPE)
    endforeach()
    set(${prefix}_FOLDERS ${folders} PARENT_SCOPE)
endfunction()

# Every include of "folder/..." in the tree's sources, against the table; a
# folder of sources that has no row fails too.
function(kv_check_includes)
    kv_read_layers(layer)
    file(GLOB entries LIST_DIRECTORIES true RELATIVE ${KV_SOURCE_DIR} ${KV_SOURCE_DIR}/*)
    foreach(folder ${entries})
        if(NOT IS_DIRECTORY ${KV_SOURCE_DIR}/${folder} OR folder MATCHES "^(build|\\.)")
            continue()
        endif()
        file(GLOB_RECURSE files ${KV_SOURCE_DIR}/${folder}/*.h ${KV_SOURCE_DIR}/${folder}/*.cpp
             ${KV_SOURCE_DIR}/${folder}/*.rc)
        if(NOT files)
            continue()
        endif()
        if(NOT folder IN_LIST layer_FOLDERS)
            message(SEND_ERROR "${folder}/ holds sources but has no row in the layering table")
            continue()
        endif()
        foreach(file ${files})
            file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]*/")
            foreach(line ${includes})
                string(REGEX REPLACE "^[^\"]*\"([^/\"]*)/.*$" "\\1" used "${line}")
                if(NOT used IN_LIST layer_${folder})
                    string(STRIP "${line}" line)
                    message(SEND_ERROR "${file}: ${folder}/ may not include from ${used}/: ${line}")
                endif()
            endforeach()
        endforeach()
    endforeach()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
    kv_check_includes()
    return()
endif()

# The top folder of the tree that defines a target.
function(kv_target_folder target out)
    get_target_property(dir ${target} SOURCE_DIR)
    file(RELATIVE_PATH dir ${PROJECT_SOURCE_DIR} ${dir})
    string(REGEX REPLACE "/.*$" "" dir "${dir}")
    set(${out} ${dir} PARENT_SCOPE)
endfunction()

# Every target of the directory and the directories below it.
function(kv_collect_targets dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub ${subdirs})
        kv_collect_targets(${sub} below)
        list(APPEND targets ${below})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Every link of one of the tree's targets to another, against the table.
function(kv_check_layering)
    kv_read_layers(layer)
    kv_collect_targets(${PROJECT_SOURCE_DIR} targets)
    foreach(target ${targets})
        kv_target_folder(${target} folder)
        if(NOT folder IN_LIST layer_FOLDERS)
            continue()
        endif()
        get_target_property(links ${target} LINK_LIBRARIES)
        get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
        foreach(link ${links} ${interface})
            if(NOT TARGET ${link})
                continue()
            endif()
            get_target_property(imported ${link} IMPORTED)
            get_target_property(alias ${link} ALIASED_TARGET)
            if(imported OR alias)
                continue()
            endif()
            kv_target_folder(${link} used)
            if(NOT used IN_LIST layer_${folder})
                message(FATAL_ERROR "${target} (${folder}/) links ${link} (${used}/), which it may not use")
            endif()
        endforeach()
    endforeach()
    if(NOT KV_WINDOWS AND NOT KV_TSAN)
        add_test(NAME layering COMMAND ${CMAKE_COMMAND} -DKV_SOURCE_DIR=${PROJECT_SOURCE_DIR} -P
                                       ${PROJECT_SOURCE_DIR}/cmake/KvLayering.cmake)
    endif()
endfunction()
