# The char-map path test on ARM, included by tests/CMakeLists.txt: the program
# of this folder cross-built with Debian's cross compiler in the library's
# build type and run under qemu-user (user-mode emulation, with the cross
# compiler's own libraries): every NEON path against the scalar one, and the
# fuzz target's tables.
#   aarch64  g++-aarch64-linux-gnu, qemu-aarch64 (MORVANT_AARCH64_TESTS; scripts/test --skip-aarch64)
#   armhf    g++-arm-linux-gnueabihf, qemu-arm, where NEON is chosen at run time: on a processor
#            with it (Cortex-A15) and on one without (Cortex-R5F, VFPv3-D16 like armhf's
#            baseline), where the scalar path must be chosen (MORVANT_ARMHF_TESTS;
#            scripts/test --skip-armhf)
# Skipped without the tools, in sanitizer builds (the cross build is the same) and in the trees
# built for another processor (the host tree runs them).
if(MORVANT_SANITIZE OR CMAKE_CROSSCOMPILING)
  return()
endif()
set(MORVANT_AARCH64_SYSROOT /usr/aarch64-linux-gnu CACHE PATH "aarch64 loader and libraries for qemu -L")
set(MORVANT_ARMHF_SYSROOT /usr/arm-linux-gnueabihf CACHE PATH "armhf loader and libraries for qemu -L")
list(GET JNI_INCLUDE_DIRS 0 jni_include)
set(char_maps_type ${CMAKE_BUILD_TYPE})
if(NOT char_maps_type)
  set(char_maps_type RelWithDebInfo)
endif()

# morvant_char_map_target(name triple qemu sysroot cpu...): name.char_map_paths on each cpu (the
# emulator's default for "default", the others as name.char_map_paths.<cpu>) and
# name.fuzz_char_maps.
function(morvant_char_map_target name triple qemu sysroot)
  string(TOUPPER ${name} var)
  if(DEFINED MORVANT_${var}_TESTS AND NOT MORVANT_${var}_TESTS)
    return()
  endif()
  find_program(MORVANT_${var}_GXX ${triple}-g++)
  find_program(MORVANT_QEMU_${var}_USER ${qemu})
  if(NOT MORVANT_${var}_GXX OR NOT MORVANT_QEMU_${var}_USER)
    message(STATUS "${triple}-g++ or ${qemu} not found: no ${name} path test")
    return()
  endif()
  set(dir ${CMAKE_BINARY_DIR}/${name}/char_maps)
  # Flags meant for the host compiler are not the cross compiler's.
  add_test(NAME ${name}.char_map_paths.build
    COMMAND ${CMAKE_COMMAND} -E env --unset=CFLAGS --unset=CXXFLAGS --unset=LDFLAGS --unset=CPPFLAGS
            ${CMAKE_CTEST_COMMAND} --build-and-test ${CMAKE_CURRENT_LIST_DIR} ${dir}
            --build-generator ${CMAKE_GENERATOR} --build-noclean
            --build-options -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/${triple}.cmake
                            -DCMAKE_BUILD_TYPE=${char_maps_type} -DMORVANT_JNI_INCLUDE=${jni_include}
                            -DMORVANT_WERROR=${MORVANT_WERROR})
  set_tests_properties(${name}.char_map_paths.build PROPERTIES FIXTURES_SETUP ${name}_char_maps)
  foreach(cpu IN LISTS ARGN)
    set(test ${name}.char_map_paths)
    set(cpu_option)
    if(NOT cpu STREQUAL "default")
      set(test ${test}.${cpu})
      set(cpu_option -cpu ${cpu})
    endif()
    add_test(NAME ${test}
      COMMAND ${MORVANT_QEMU_${var}_USER} ${cpu_option} -L ${sysroot} ${dir}/char_map_paths)
    set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED ${name}_char_maps TIMEOUT 120)
  endforeach()
  # The fuzz target's tables over its seeds and generated inputs (libFuzzer has no runtime for
  # these processors here): the NEON path against tables written apart from the library.
  add_test(NAME ${name}.fuzz_char_maps
    COMMAND ${MORVANT_QEMU_${var}_USER} -L ${sysroot} ${dir}/fuzz_char_maps_replay
            -runs=15000 ${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/char_maps)
  set_tests_properties(${name}.fuzz_char_maps PROPERTIES FIXTURES_REQUIRED ${name}_char_maps
                       TIMEOUT 120)
endfunction()

morvant_char_map_target(aarch64 aarch64-linux-gnu qemu-aarch64 ${MORVANT_AARCH64_SYSROOT} default)
morvant_char_map_target(armhf arm-linux-gnueabihf qemu-arm ${MORVANT_ARMHF_SYSROOT}
                        cortex-a15 cortex-r5f)
