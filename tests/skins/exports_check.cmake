# Checks that the skin library defines exactly its two entry points among its dynamic symbols: no
# function of its own, nor any of the C++ library, is there for a process to bind by accident.
# Usage: cmake -DNM=<nm> -DLIBRARY=<lumdra.dll> -P exports_check.cmake
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${NM} could not read ${LIBRARY}")
endif()
string(REPLACE "\n" ";" symbols "${symbols}")
set(functions)
foreach(line IN LISTS symbols)
    # Code (T, W, i) only: the linker's own markers (_edata, _end, __bss_start) are no entry points.
    if(line MATCHES "^[0-9a-f]+ [TWi] (.+)$")
        list(APPEND functions ${CMAKE_MATCH_1})
    endif()
endforeach()
list(SORT functions)
if(NOT functions STREQUAL "SkinAttachEx;SkinDetach")
    message(FATAL_ERROR "the skin library exports: ${functions}")
endif()
message(STATUS "the skin library exports SkinAttachEx and SkinDetach only")
