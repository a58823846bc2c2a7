# Fails unless every DLL below DIR asks Windows to load it at a random base (DYNAMIC_BASE) with
# its data not executable (NX_COMPAT), and a 64-bit one (PE32+) also anywhere in the 64-bit
# address space (HIGH_ENTROPY_VA): the defences that Windows applies only to a DLL that asks.
#   cmake -DOBJDUMP=<objdump> -DDIR=<dir> -P check_dll_characteristics.cmake
cmake_minimum_required(VERSION 3.20)
file(GLOB_RECURSE dlls LIST_DIRECTORIES false ${DIR}/*.dll)
if(NOT dlls)
  message(FATAL_ERROR "no DLL below ${DIR}")
endif()
set(failures "")
foreach(dll IN LISTS dlls)
  execute_process(COMMAND ${OBJDUMP} -p ${dll} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
  # DllCharacteristics <hex>, then one flag name a line
  if(NOT rc EQUAL 0 OR NOT dump MATCHES "\nMagic[\t ]+([0-9a-f]+)"
     OR NOT dump MATCHES "\nDllCharacteristics[\t ]+[0-9a-f]+\n(([\t ]+[A-Z_]+\n)*)")
    string(APPEND failures "${dll}: no characteristics in ${OBJDUMP} -p\n")
    continue()
  endif()
  string(REGEX MATCHALL "[A-Z_]+" flags "${CMAKE_MATCH_1}")
  string(REGEX MATCH "\nMagic[\t ]+([0-9a-f]+)" magic "${dump}")
  set(wanted DYNAMIC_BASE NX_COMPAT)
  if(CMAKE_MATCH_1 STREQUAL "020b")
    list(APPEND wanted HIGH_ENTROPY_VA)
  endif()
  foreach(flag IN LISTS wanted)
    if(NOT flag IN_LIST flags)
      string(APPEND failures "${dll}: no ${flag} (has: ${flags})\n")
    endif()
  endforeach()
  message(STATUS "${dll}: ${flags}")
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
