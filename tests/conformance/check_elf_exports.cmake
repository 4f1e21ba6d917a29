# Fails unless the shared object defines exactly the two entry points in its
# dynamic symbol table.
# cmake -DNM=<nm> -DLIBRARY=<liborvane.so> -P check_elf_exports.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}: ${errors}")
endif()

set(names "")
string(REPLACE "\n" ";" lines "${symbols}")
foreach(line IN LISTS lines)
  # "<address> <type> <name>"
  if(line MATCHES "^[0-9a-fA-F]+ +([A-Za-z]) +([^ ]+)$")
    list(APPEND names "${CMAKE_MATCH_2}")
    if(NOT CMAKE_MATCH_1 STREQUAL "T")
      message(FATAL_ERROR "${CMAKE_MATCH_2} is exported as '${CMAKE_MATCH_1}', not as code")
    endif()
  elseif(NOT line STREQUAL "")
    message(FATAL_ERROR "unexpected line from ${NM}: ${line}")
  endif()
endforeach()
list(SORT names)
if(NOT names STREQUAL "getModuleProperties;makeModule")
  message(FATAL_ERROR "${LIBRARY} exports [${names}], not exactly getModuleProperties and makeModule")
endif()
message(STATUS "${LIBRARY} exports exactly: ${names}")
