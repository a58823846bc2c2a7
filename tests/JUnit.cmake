# morvant_add_junit_test(NAME name [NEWER_JDK] [TAGS tag...] [EXCLUDE_TAGS tag...]
#                        [ENCODING value|UNSET] [JVM_ARGS arg...] [CLASSPATH path...]
#                        [SELECT launcher-selector...] [WRAPPER command...])
#
# One CTest test: a fresh JVM under -Xcheck:jni running the JUnit console
# launcher on the test jar (every test class in it unless SELECT says
# otherwise), failing on any JNI warning. ENCODING sets "sun.jnu.encoding"
# before the library's first conversion (UNSET clears it). The JVM gets the
# paths of the built libraries as system properties:
#   morvant.library, morvant.testsupport.library,
#   morvant.engine.recording, morvant.engine.noindex, morvant.engine.alt,
#   morvant.test.platforms.jar (morvant-all-platforms.jar),
#   morvant.test.attacker.library (a library that says when it is loaded),
#   morvant.test.host.java (the java of this host, whatever the tree's processor),
# the project's version as morvant.test.version and the os.arch its JVM must
# have as morvant.test.os.arch.
# WRAPPER: a command that runs the test's command line (a display of its own).
# NEWER_JDK: the same run again as newer_jdk.<name> on MORVANT_NEWER_JDK's
# java with --enable-native-access=ALL-UNNAMED, where the restricted-method
# warning fails it too (host trees without a sanitizer only).
# In a tree built for another processor the JVM is MORVANT_TARGET_JDK's,
# started through the target launcher, which child JVMs find in
# morvant.test.launcher (see cmake/TargetLauncher.cmake).
find_file(MORVANT_JUNIT_CONSOLE junit-platform-console-standalone.jar PATHS /usr/share/java
          NO_CMAKE_FIND_ROOT_PATH
          REQUIRED)

function(morvant_add_junit_test)
  cmake_parse_arguments(T "NEWER_JDK" "NAME;ENCODING" "TAGS;EXCLUDE_TAGS;JVM_ARGS;CLASSPATH;SELECT;WRAPPER"
                        ${ARGN})
  # The os.arch of the JVM that the tree's libraries are built for.
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^i.86$")
    set(os_arch i386)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
    set(os_arch amd64)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
    set(os_arch arm)
  else()
    set(os_arch ${CMAKE_SYSTEM_PROCESSOR})
  endif()
  if(MORVANT_TARGET_LAUNCHER_SCRIPT)
    # Child processes are forked and exec'd at once: the JDK's default spawn
    # helper is a target program, which the host would start without the
    # launcher.
    set(java ${MORVANT_TARGET_LAUNCHER_SCRIPT} ${MORVANT_TARGET_JDK}/bin/java
        -Dmorvant.test.launcher=${MORVANT_TARGET_LAUNCHER_SCRIPT}
        -Djdk.lang.Process.launchMechanism=FORK ${MORVANT_TARGET_JVM_OPTIONS})
  else()
    set(java ${Java_JAVA_EXECUTABLE})
  endif()
  get_target_property(test_jar morvant_java_tests JAR_FILE)
  get_target_property(lib_jar morvant_java JAR_FILE)
  set(classpath ${test_jar} ${lib_jar} ${T_CLASSPATH})
  string(REPLACE ";" ":" classpath "${classpath}")
  set(jvm_args -Xcheck:jni
    -Dmorvant.library=$<TARGET_FILE:morvant>
    -Dmorvant.testsupport.library=$<TARGET_FILE:morvant_testsupport>
    -Dmorvant.engine.recording=$<TARGET_FILE:recengine>
    -Dmorvant.engine.noindex=$<TARGET_FILE:recengine_noindex>
    -Dmorvant.engine.alt=$<TARGET_FILE:recengine_alt>
    -Dmorvant.test.platforms.jar=${MORVANT_PLATFORMS_JAR}
    -Dmorvant.test.attacker.library=$<TARGET_FILE:morvant_attacker>
    -Dmorvant.test.host.java=${Java_JAVA_EXECUTABLE}
    -Dmorvant.test.version=${PROJECT_VERSION}
    -Dmorvant.test.os.arch=${os_arch}
    ${T_JVM_ARGS})
  if(DEFINED T_ENCODING)
    list(APPEND jvm_args -Dmorvant.test.jnu.encoding=${T_ENCODING})
  endif()
  set(selectors ${T_SELECT})
  if(NOT selectors)
    set(selectors --scan-class-path ${test_jar})
  endif()
  set(filters)
  foreach(tag IN LISTS T_TAGS)
    list(APPEND filters --include-tag ${tag})
  endforeach()
  foreach(tag IN LISTS T_EXCLUDE_TAGS)
    list(APPEND filters --exclude-tag ${tag})
  endforeach()
  set(console -jar ${MORVANT_JUNIT_CONSOLE} --disable-banner --details=tree --fail-if-no-tests
      --class-path ${classpath} ${selectors} ${filters})
  add_test(NAME ${T_NAME}
    COMMAND ${T_WRAPPER} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/java/run_junit.sh ${java} ${jvm_args} ${console})
  # An emulated JVM (qemu-aarch64) runs a group several times slower; on two cores
  # the windows-1252 reliability group needs more than 300 s there.
  set(timeout 300)
  if(MORVANT_TARGET_LAUNCHER_SCRIPT)
    set(timeout 900)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${timeout})
  if(T_NEWER_JDK AND MORVANT_NEWER_JDK AND NOT MORVANT_TARGET_LAUNCHER_SCRIPT AND NOT MORVANT_SANITIZE)
    add_test(NAME newer_jdk.${T_NAME}
      COMMAND ${T_WRAPPER} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/java/run_junit.sh ${MORVANT_NEWER_JDK}/bin/java
              --enable-native-access=ALL-UNNAMED ${jvm_args} ${console})
    set_tests_properties(newer_jdk.${T_NAME} PROPERTIES TIMEOUT 300)
  endif()
endfunction()
