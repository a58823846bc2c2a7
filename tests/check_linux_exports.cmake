# Compares the dynamic symbols that libmorvant.so defines with the export list
# of tests/windows/exports.txt, undecorated (no leading underscore, no @bytes):
# the same names on both platforms, and nothing else of the library's own.
# Usage: cmake -DLIBRARY=<so> -DNM=<nm> -DEXPORTS=<exports.txt> -P check_linux_exports.cmake
file(STRINGS ${EXPORTS} lines)
set(expected)
foreach(line IN LISTS lines)
  if(line MATCHES "^#" OR line STREQUAL "")
    continue()
  endif()
  string(REGEX REPLACE "^_(.*)@[0-9]+$" "\\1" name "${line}")
  list(APPEND expected ${name})
endforeach()

execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
                OUTPUT_VARIABLE out RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot read the dynamic symbols of ${LIBRARY}")
endif()
string(REPLACE "\n" ";" out "${out}")
set(actual)
foreach(line IN LISTS out)
  if(line MATCHES "^[0-9a-f]+ [A-Za-z] (.+)$")
    list(APPEND actual ${CMAKE_MATCH_1})
  endif()
endforeach()

set(missing ${expected})
list(REMOVE_ITEM missing ${actual})
set(unexpected ${actual})
list(REMOVE_ITEM unexpected ${expected})
if(missing OR unexpected)
  string(REPLACE ";" "\n  " missing "${missing}")
  string(REPLACE ";" "\n  " unexpected "${unexpected}")
  message(FATAL_ERROR "export list differs\nmissing:\n  ${missing}\nunexpected:\n  ${unexpected}")
endif()
list(LENGTH actual n)
message(STATUS "${n} exports, as listed")
