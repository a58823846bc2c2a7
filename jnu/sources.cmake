# The utility layer's sources. The char maps are one list of their own: the
# native tests compile them in too (their functions are hidden in the
# library), and so does the separately built fuzz project, which includes
# this file.
set(MORVANT_CHAR_MAPS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/char_maps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/char_maps_x86.cpp
  ${CMAKE_CURRENT_LIST_DIR}/char_maps_avx2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/char_maps_neon.cpp)
set(MORVANT_JNU_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/throw_call.cpp
  ${CMAKE_CURRENT_LIST_DIR}/class_cache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/encoding.cpp
  ${CMAKE_CURRENT_LIST_DIR}/encode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/decode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fields.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/diagnostics.cpp
  ${MORVANT_CHAR_MAPS_SOURCES})
# The char maps' loops start on a 64-byte line, as their kernels do (MORVANT_KERNEL): the 4-byte
# branch target that -fcf-protection puts at each kernel's entry would otherwise push a loop across
# a line (the SSE2 Latin-1 widening took 1.4-1.9x its floor from 256 units, against 1.0).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set_source_files_properties(${MORVANT_CHAR_MAPS_SOURCES} PROPERTIES COMPILE_OPTIONS
                              -falign-loops=64)
endif()
