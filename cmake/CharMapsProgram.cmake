# Set-up of a stand-alone program built from the library's char-map sources
# (tests/char_maps, bench/kernels) for this machine or a cross target: the
# JNI headers of the target, the library's warnings and hardening, and on Windows the C and
# C++ runtimes linked in as in morvant.dll, so that Wine needs no other DLL.
# Include it after project(); it sets MORVANT_SOURCE_DIR.
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

get_filename_component(MORVANT_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(MORVANT_JNI_INCLUDE "" CACHE PATH "jni.h's directory, for a cross build without the target's JDK")
if(WIN32)
  include(${MORVANT_SOURCE_DIR}/cmake/Windows.cmake)
  add_link_options(-static-libgcc -static-libstdc++ -static)
elseif(MORVANT_JNI_INCLUDE)
  # The JDK's jni.h and Linux jni_md.h are the same on every Linux processor.
  include_directories(SYSTEM ${MORVANT_JNI_INCLUDE} ${MORVANT_JNI_INCLUDE}/linux)
else()
  include(${MORVANT_SOURCE_DIR}/cmake/Jdk.cmake)
  include_directories(SYSTEM ${JNI_INCLUDE_DIRS})
endif()
include(${MORVANT_SOURCE_DIR}/cmake/Hardening.cmake)
add_compile_options(-Wall -Wextra)
option(MORVANT_WERROR "Treat compiler warnings as errors" OFF)
if(MORVANT_WERROR)
  add_compile_options(-Werror)
endif()

include(${MORVANT_SOURCE_DIR}/jnu/sources.cmake)
include_directories(${MORVANT_SOURCE_DIR}/jnu)
