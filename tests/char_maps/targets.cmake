# The char-map path test on 64-bit ARM, included by tests/CMakeLists.txt: the
# program of this folder cross-built with Debian's g++-aarch64-linux-gnu in the
# library's build type and run under qemu-aarch64 (user-mode emulation, with
# the cross compiler's own libraries): every NEON path against the scalar one,
# and the fuzz target's tables.
# Skipped without the tools, when MORVANT_AARCH64_TESTS is OFF (scripts/test
# --skip-aarch64), and in sanitizer builds (the cross build is the same).
if(MORVANT_SANITIZE OR (DEFINED MORVANT_AARCH64_TESTS AND NOT MORVANT_AARCH64_TESTS))
  return()
endif()
find_program(MORVANT_AARCH64_GXX aarch64-linux-gnu-g++)
find_program(MORVANT_QEMU_AARCH64 qemu-aarch64)
if(NOT MORVANT_AARCH64_GXX OR NOT MORVANT_QEMU_AARCH64)
  message(STATUS "aarch64-linux-gnu-g++ or qemu-aarch64 not found: no aarch64 path test")
  return()
endif()

set(aarch64_dir ${CMAKE_BINARY_DIR}/aarch64/char_maps)
set(aarch64_type ${CMAKE_BUILD_TYPE})
if(NOT aarch64_type)
  set(aarch64_type RelWithDebInfo)
endif()
list(GET JNI_INCLUDE_DIRS 0 jni_include)
# Flags meant for the host compiler are not the cross compiler's.
add_test(NAME aarch64.char_map_paths.build
  COMMAND ${CMAKE_COMMAND} -E env --unset=CFLAGS --unset=CXXFLAGS --unset=LDFLAGS --unset=CPPFLAGS
          ${CMAKE_CTEST_COMMAND} --build-and-test ${CMAKE_CURRENT_LIST_DIR} ${aarch64_dir}
          --build-generator ${CMAKE_GENERATOR} --build-noclean
          --build-options -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/aarch64-linux-gnu.cmake
                          -DCMAKE_BUILD_TYPE=${aarch64_type} -DMORVANT_JNI_INCLUDE=${jni_include}
                          -DMORVANT_WERROR=${MORVANT_WERROR})
set_tests_properties(aarch64.char_map_paths.build PROPERTIES FIXTURES_SETUP aarch64_char_maps)
# The emulated program's loader and libraries: the cross compiler's (Debian's place by default).
set(MORVANT_AARCH64_SYSROOT /usr/aarch64-linux-gnu CACHE PATH "aarch64 loader and libraries for qemu -L")
add_test(NAME aarch64.char_map_paths
  COMMAND ${MORVANT_QEMU_AARCH64} -L ${MORVANT_AARCH64_SYSROOT} ${aarch64_dir}/char_map_paths)
set_tests_properties(aarch64.char_map_paths PROPERTIES FIXTURES_REQUIRED aarch64_char_maps
                     TIMEOUT 120)
# The fuzz target's tables over its seeds and generated inputs (libFuzzer has no aarch64 runtime
# here): the NEON path against tables written apart from the library.
add_test(NAME aarch64.fuzz_char_maps
  COMMAND ${MORVANT_QEMU_AARCH64} -L ${MORVANT_AARCH64_SYSROOT} ${aarch64_dir}/fuzz_char_maps_replay
          -runs=15000 ${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/char_maps)
set_tests_properties(aarch64.fuzz_char_maps PROPERTIES FIXTURES_REQUIRED aarch64_char_maps
                     TIMEOUT 120)
