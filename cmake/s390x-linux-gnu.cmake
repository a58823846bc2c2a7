# Cross-build for IBM Z (s390x, big-endian) Linux with Debian's g++-s390x-linux-gnu.
#   cmake -S . -B build-s390x -DCMAKE_TOOLCHAIN_FILE=cmake/s390x-linux-gnu.cmake \
#         -DMORVANT_TARGET_ROOT=<unpacked s390x root, see scripts/target-root>
# The target root (the JDK and the libraries it needs) is searched after the
# cross compiler's own sysroot.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(MORVANT_TARGET_TRIPLE s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/LinuxCross.cmake)
