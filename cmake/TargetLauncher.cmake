# Running the programs of a tree built for another processor (see
# tests/cross): MORVANT_TARGET_LAUNCHER is the command prefix that starts a
# target program on the build host, e.g. "qemu-aarch64;-L;<root>" or the
# target's own dynamic loader "<root>/lib/ld-linux.so.2;--library-path;<dirs>".
# It is written into one script, BUILD/target-launcher, which runs the native
# test programs (as the cross-compiling emulator), the JVM of the Java tests
# and, through the system property morvant.test.launcher, their child JVMs.
# MORVANT_TARGET_JDK is the target's JDK, whose java the Java tests run.
set(MORVANT_TARGET_LAUNCHER "" CACHE STRING "Command prefix that runs a target program on this host")
set(MORVANT_TARGET_JDK "" CACHE PATH "The target's JDK, for the Java tests of a cross-built tree")
# VM options of every test JVM of the tree (the Java tests', their children's
# and the native tests' embedded one), e.g. a lighter JIT under an emulator.
set(MORVANT_TARGET_JVM_OPTIONS "" CACHE STRING "VM options of the test JVMs of a cross-built tree")

set(MORVANT_TARGET_LAUNCHER_SCRIPT "")
if(MORVANT_TARGET_LAUNCHER)
  set(script "#!/bin/sh\n# Made by cmake/TargetLauncher.cmake: runs a ${CMAKE_SYSTEM_PROCESSOR} program.\nexec")
  foreach(word IN LISTS MORVANT_TARGET_LAUNCHER)
    string(REPLACE "'" "'\\''" word "${word}")
    string(APPEND script " '${word}'")
  endforeach()
  string(APPEND script " \"$@\"\n")
  set(MORVANT_TARGET_LAUNCHER_SCRIPT ${CMAKE_BINARY_DIR}/target-launcher)
  file(CONFIGURE OUTPUT ${MORVANT_TARGET_LAUNCHER_SCRIPT} CONTENT "${script}" @ONLY)
  file(CHMOD ${MORVANT_TARGET_LAUNCHER_SCRIPT}
       PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                   WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MORVANT_TARGET_LAUNCHER_SCRIPT})
  unset(script)
endif()
