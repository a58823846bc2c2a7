# Cross-build for 32-bit x86 Linux with Debian's g++-i686-linux-gnu.
#   cmake -S . -B build-i686 -DCMAKE_TOOLCHAIN_FILE=cmake/i686-linux-gnu.cmake \
#         -DMORVANT_TARGET_ROOT=<unpacked i386 root, see scripts/target-root>
# The target root (the JDK and the libraries it needs) is searched after the
# cross compiler's own sysroot.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(MORVANT_TARGET_TRIPLE i686-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/LinuxCross.cmake)

# Debian's i386 libjvm.so lists an undefined symbol (_SafeFetch32_impl) that
# no relocation uses: the loader never looks for it, but the link of a
# program that embeds the JVM would fail on it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,--allow-shlib-undefined")
