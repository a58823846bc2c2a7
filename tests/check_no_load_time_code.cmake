# Fails when libmorvant carries code that runs as it is loaded: static
# constructors of its own (_GLOBAL__sub_I_*) or runtime ones it pulls in
# (__cpu_indicator_init, from __builtin_cpu_supports).
# Usage: cmake -DLIBRARY=<path> -DNM=<nm> -P check_no_load_time_code.cmake
execute_process(COMMAND ${NM} ${LIBRARY} OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot read the symbols of ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]*(_GLOBAL__sub_I_|__cpu_indicator_init)[^\n]*" found "${symbols}")
if(found)
  string(REPLACE ";" "\n" found "${found}")
  message(FATAL_ERROR "code that runs when the library loads:\n${found}")
endif()
message(STATUS "no load-time code in ${LIBRARY}")
