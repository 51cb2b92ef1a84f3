# The control library's generated resource files (cursors and the product
# picture) and kv_use_control_resources(<target> <rc file>), which lets a
# target's resource script include resources/ControlResources.rc.
set(KV_CONTROL_RESOURCE_DIR ${CMAKE_BINARY_DIR}/resources/generated)
set(KV_CONTROL_RESOURCE_FILES ${KV_CONTROL_RESOURCE_DIR}/ctl-product.bmp)
foreach(id 102 103 104 105 106 107 108 109 110 111 112)
    list(APPEND KV_CONTROL_RESOURCE_FILES ${KV_CONTROL_RESOURCE_DIR}/ctl-cursor-${id}.cur)
endforeach()

function(kv_add_control_resource_files)
    find_program(KV_PYTHON python3 REQUIRED)
    set(script ${PROJECT_SOURCE_DIR}/scripts/make-control-resources.py)
    add_custom_command(OUTPUT ${KV_CONTROL_RESOURCE_FILES}
        COMMAND ${KV_PYTHON} ${script} ${KV_CONTROL_RESOURCE_DIR}
        DEPENDS ${script}
        COMMENT "Control library cursors and picture")
    add_custom_target(kv_control_resource_files DEPENDS ${KV_CONTROL_RESOURCE_FILES})
endfunction()

function(kv_use_control_resources target rc)
    add_dependencies(${target} kv_control_resource_files)
    target_include_directories(${target} PRIVATE ${KV_CONTROL_RESOURCE_DIR})
    set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${KV_CONTROL_RESOURCE_FILES}")
endfunction()
