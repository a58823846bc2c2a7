# Cross-build for 32-bit ARM, soft-float (armel) Linux with Debian's g++-arm-linux-gnueabi.
#   cmake -S . -B build-armel -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabi.cmake \
#         -DMORVANT_TARGET_ROOT=<unpacked armel root, see scripts/target-root>
# The target root (the JDK and the libraries it needs) is searched after the
# cross compiler's own sysroot.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv5tel)
set(MORVANT_TARGET_TRIPLE arm-linux-gnueabi)
include(${CMAKE_CURRENT_LIST_DIR}/LinuxCross.cmake)
