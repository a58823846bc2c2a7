# Cross-build for 64-bit little-endian POWER Linux with Debian's g++-powerpc64le-linux-gnu.
#   cmake -S . -B build-ppc64el -DCMAKE_TOOLCHAIN_FILE=cmake/powerpc64le-linux-gnu.cmake \
#         -DMORVANT_TARGET_ROOT=<unpacked ppc64el root, see scripts/target-root>
# The target root (the JDK and the libraries it needs) is searched after the
# cross compiler's own sysroot.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(MORVANT_TARGET_TRIPLE powerpc64le-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/LinuxCross.cmake)
