# The hardening of every Linux build, shipped or tested (the host, i386 and arm64 trees, the
# programs built from the char-map sources): the flags of Debian 12's dpkg-buildflags with
# hardening=+all, and stack-clash protection and, on x86, control-flow protection, which that
# release does not add. Position-independent executables are the compiler's default there.
# The library takes strings and lengths from Java and from any native caller in the process.
# Include it after project() and, in the library's tree, after Sanitizers.cmake.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()
add_compile_options(-fstack-protector-strong -fstack-clash-protection -Wformat
                    -Werror=format-security)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86|x86)$")
  add_compile_options(-fcf-protection)
endif()
# The checked string functions need optimisation to see the sizes; under a sanitizer its own
# checks take their place (the checked variants would hide the calls from its interceptors).
if(NOT MORVANT_SANITIZE)
  add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
endif()
# A stack that cannot run code: some toolchains (MIPS) mark every object's stack executable,
# and a JVM that loads such a library warns and may lose its stack guard pages.
add_link_options("LINKER:-z,relro" "LINKER:-z,now" "LINKER:-z,noexecstack")
