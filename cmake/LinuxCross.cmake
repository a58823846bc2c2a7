# Shared part of the Linux cross toolchain files: Debian's cross compiler
# <triple>-g++ with its sysroot /usr/<triple>, and an optional target root
# (MORVANT_TARGET_ROOT) holding the target's JDK and libraries, unpacked from
# Debian packages. Programs come from the build host.
set(CMAKE_C_COMPILER ${MORVANT_TARGET_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${MORVANT_TARGET_TRIPLE}-g++)

# Passed on to try_compile projects, which read the toolchain file again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MORVANT_TARGET_ROOT)
set(CMAKE_FIND_ROOT_PATH /usr/${MORVANT_TARGET_TRIPLE})
if(MORVANT_TARGET_ROOT)
  list(APPEND CMAKE_FIND_ROOT_PATH ${MORVANT_TARGET_ROOT})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
