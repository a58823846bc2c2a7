# The JDK the library is built against and the tests run on: the one JAVA_HOME
# names; without JAVA_HOME, Debian's JDK 17 for the target's architecture when
# it is installed; otherwise whatever FindJNI and FindJava find.
if(NOT DEFINED ENV{JAVA_HOME})
  set(_morvant_debian_arch ${CMAKE_SYSTEM_PROCESSOR})
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    set(_morvant_debian_arch amd64)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    set(_morvant_debian_arch arm64)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^i[3-6]86$")
    set(_morvant_debian_arch i386)
  endif()
  if(EXISTS /usr/lib/jvm/java-17-openjdk-${_morvant_debian_arch})
    set(ENV{JAVA_HOME} /usr/lib/jvm/java-17-openjdk-${_morvant_debian_arch})
  endif()
  unset(_morvant_debian_arch)
endif()
# jni.h and the JVM (the native tests and benchmarks embed one), nothing more: FindJNI's
# default would also ask for the AWT native interface, which a headless JDK lacks.
find_package(JNI REQUIRED COMPONENTS JVM)
find_package(Java 17 REQUIRED COMPONENTS Development)
include(UseJava)

# morvant_find_awt(): for a target that draws into a Java window, the AWT native interface of
# the same JDK (jawt.h, libjawt), which only a JDK with AWT has (Debian: openjdk-17-jdk, not
# -headless). Sets JNI_AWT_FOUND and, where found, the imported target JNI::AWT; a package
# that ships such a target depends on a runtime with AWT.
macro(morvant_find_awt)
  find_package(JNI REQUIRED COMPONENTS JVM OPTIONAL_COMPONENTS AWT)
endmacro()

# A second, newer JDK beside the build's, on which the Java test groups, the loader tests,
# the end-to-end playback and the player run again (tests/JUnit.cmake, NEWER_JDK).
set(MORVANT_NEWER_JDK "" CACHE PATH "A JDK newer than 17 for a second run of the Java tests (empty: none)")
if(MORVANT_NEWER_JDK)
  if(NOT EXISTS ${MORVANT_NEWER_JDK}/bin/java OR NOT EXISTS ${MORVANT_NEWER_JDK}/release)
    message(FATAL_ERROR "MORVANT_NEWER_JDK=${MORVANT_NEWER_JDK} holds no bin/java and release file")
  endif()
  file(STRINGS ${MORVANT_NEWER_JDK}/release _morvant_newer_version REGEX "^JAVA_VERSION=")
  if(NOT _morvant_newer_version MATCHES "=\"([0-9]+)" OR CMAKE_MATCH_1 LESS_EQUAL 17)
    message(FATAL_ERROR "MORVANT_NEWER_JDK=${MORVANT_NEWER_JDK} is not newer than 17: ${_morvant_newer_version}")
  endif()
  message(STATUS "Newer JDK for a second run of the Java tests: ${MORVANT_NEWER_JDK} (${CMAKE_MATCH_1})")
  unset(_morvant_newer_version)
endif()
