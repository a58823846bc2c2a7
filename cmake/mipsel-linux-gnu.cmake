# Cross-build for 32-bit little-endian MIPS (o32) Linux with Debian's g++-mipsel-linux-gnu.
#   cmake -S . -B build-mipsel -DCMAKE_TOOLCHAIN_FILE=cmake/mipsel-linux-gnu.cmake \
#         -DMORVANT_TARGET_ROOT=<unpacked mipsel root, see scripts/target-root>
# The target root (the JDK and the libraries it needs) is searched after the
# cross compiler's own sysroot.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR mipsel)
set(MORVANT_TARGET_TRIPLE mipsel-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/LinuxCross.cmake)
