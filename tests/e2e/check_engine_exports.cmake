# cmake -DNM=nm -DLIB=libmorvant-engine.so -DMAP=morvant-engine.map -P check_engine_exports.cmake
# Fails unless the engine library's dynamic symbol table defines exactly the entry points
# that the version script names (ignoring the linker's own version-node symbols).
execute_process(COMMAND ${NM} -D --defined-only -P ${LIB} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIB}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${out}")
set(exported)
foreach(line IN LISTS lines)
  # POSIX format: name type value size; type A marks the version-node symbols.
  if(line MATCHES "^([^ @]+)[@]* ([A-Za-z])" AND NOT CMAKE_MATCH_2 STREQUAL "A")
    list(APPEND exported ${CMAKE_MATCH_1})
  endif()
endforeach()
file(READ ${MAP} map)
string(REGEX MATCHALL "VLC_[A-Za-z]+" expected "${map}")
list(SORT exported)
list(SORT expected)
list(LENGTH expected n)
if(NOT exported STREQUAL expected OR NOT n EQUAL 22)
  message(FATAL_ERROR "exports of ${LIB}:\n  ${exported}\nexpected the ${n} names of ${MAP}:\n  ${expected}")
endif()
message(STATUS "${LIB}: exactly the ${n} engine entry points")
