# Cross-build for 64-bit little-endian MIPS (n64) Linux with Debian's g++-mips64el-linux-gnuabi64.
#   cmake -S . -B build-mips64el -DCMAKE_TOOLCHAIN_FILE=cmake/mips64el-linux-gnuabi64.cmake \
#         -DMORVANT_TARGET_ROOT=<unpacked mips64el root, see scripts/target-root>
# The target root (the JDK and the libraries it needs) is searched after the
# cross compiler's own sysroot.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR mips64el)
set(MORVANT_TARGET_TRIPLE mips64el-linux-gnuabi64)
include(${CMAKE_CURRENT_LIST_DIR}/LinuxCross.cmake)
