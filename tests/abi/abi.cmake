# The ABI of a shared library against its record, with libabigail.
#   MODE=record: writes the ABI of LIBRARY to BASELINE (abidw), its source paths made
#                relative to SOURCE_DIR, so that the record names no machine's folders.
#   MODE=check:  compares LIBRARY with BASELINE (abidiff): fails on a removed function or
#                variable, and on a changed one (its own type or a type that it reaches);
#                an added one passes and is named. Locations and build paths are not
#                compared, so build flags that keep the interface keep the check green.
# Usage: cmake -DMODE=record -DABIDW=<abidw> -DLIBRARY=<so> -DBASELINE=<abi> -DSOURCE_DIR=<dir>
#              -P abi.cmake
#        cmake -DMODE=check -DABIDIFF=<abidiff> -DLIBRARY=<so> -DBASELINE=<abi>
#              -DSUPPRESSIONS=<file> -P abi.cmake
if(MODE STREQUAL "record")
  # Exported interfaces and what they reach only; type ids from a hash of the type, so that
  # a new record differs from the old one where the interface does.
  execute_process(
    COMMAND ${ABIDW} --no-corpus-path --no-comp-dir-path --no-show-locs --type-id-style hash
            --exported-interfaces-only ${LIBRARY}
    OUTPUT_VARIABLE abi ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT abi MATCHES "<function-decl ")
    message(FATAL_ERROR "abidw found no interface with debug information in ${LIBRARY}\n${err}")
  endif()
  string(REPLACE "path='${SOURCE_DIR}/" "path='" abi "${abi}")
  file(WRITE ${BASELINE} "${abi}")
  message(STATUS "ABI of ${LIBRARY} recorded in ${BASELINE}")
  return()
endif()

# --no-default-suppression: the machine's own suppression files change nothing.
execute_process(
  COMMAND ${ABIDIFF} --no-default-suppression --fail-no-debug-info --suppressions ${SUPPRESSIONS}
          ${BASELINE} ${LIBRARY}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
# abidiff's status is a bit set: 1 error, 2 usage, 4 ABI change, 8 incompatible change. An
# added function is a change too, so the verdict comes from the summaries' counts.
math(EXPR failed "${status} & 3")
if(NOT status MATCHES "^[0-9]+$" OR NOT failed EQUAL 0)
  message(FATAL_ERROR "abidiff could not compare ${LIBRARY} with ${BASELINE}:\n${out}${err}")
endif()
string(REGEX MATCHALL "[^\n]*summary:[^\n]*" summaries "${out}")
set(broken)
set(added)
foreach(line IN LISTS summaries)
  if(line MATCHES "[1-9][0-9]* (Removed|Changed)")
    list(APPEND broken "${line}")
  endif()
  if(line MATCHES "[1-9][0-9]* Added")
    list(APPEND added "${line}")
  endif()
endforeach()
# A new SONAME is a new ABI too: it needs a record of its own.
if(out MATCHES "SONAME changed")
  list(APPEND broken "SONAME")
endif()
# Indented, the report keeps its own lines in CMake's messages.
string(REGEX REPLACE "\n+" "\n  " report "  ${out}")
if(broken)
  message(FATAL_ERROR "ABI break: removed or changed interfaces\n  library: ${LIBRARY}\n"
                      "  record: ${BASELINE}\n${report}")
endif()
if(added)
  string(REGEX MATCHALL "\\[A\\][^\n]*" names "${out}")
  string(REPLACE ";" "\n  " names "${names}")
  message(STATUS "ABI as recorded, with additions (record them at the next release):\n  ${names}")
else()
  message(STATUS "ABI as recorded in ${BASELINE}")
endif()
