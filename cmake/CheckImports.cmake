# Fails when BINARY imports a DLL that is not part of Windows itself
# (for instance libstdc++-6.dll or libwinpthread-1.dll).
cmake_policy(SET CMP0057 NEW)
execute_process(COMMAND ${OBJDUMP} -p ${BINARY} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "objdump failed on ${BINARY}")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" lines "${dump}")
set(system kernel32 user32 gdi32 advapi32 ole32 oleaut32 comdlg32 comctl32 msacm32
           msvfw32 winmm shell32 msvcrt quartz uuid version)
foreach(line IN LISTS lines)
    string(REGEX REPLACE "DLL Name: ([^\r\n ]+).*" "\\1" dll "${line}")
    string(TOLOWER "${dll}" dll)
    string(REGEX REPLACE "\\.dll$" "" base "${dll}")
    if(NOT base IN_LIST system AND NOT base MATCHES "^api-ms-win-")
        message(FATAL_ERROR "${BINARY} imports ${dll}, which is not a system DLL")
    endif()
    message(STATUS "imports ${dll}")
endforeach()
