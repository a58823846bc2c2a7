# The platform's name (MORVANT_PLATFORM), the library as a jar carries it (target
# morvant_stripped) and, in a tree with a JDK, the Java side's jars:
#   morvant.jar                the classes and the loader (MorvantLoader), for Java 8 on
#   morvant-all-platforms.jar  the same with the library of every platform it is given:
#                              this tree's own, stripped, and those of
#                              MORVANT_PLATFORM_LIBRARIES (platform=file pairs, stripped by
#                              their trees; scripts/package passes the other trees' libraries)
# In the jar, morvant-native/<platform>/<file> and the index morvant-native/platforms.txt,
# one line "platform version sha256 file" each, which MorvantLoader reads.
set(MORVANT_PLATFORM_LIBRARIES "" CACHE STRING
    "More libraries for morvant-all-platforms.jar: platform=file;... (already stripped)")

# morvant_platform_name(<var> <system name> <processor>): the platform's name as the loader
# derives it from os.name and os.arch (the loader tests check that both agree). 32-bit ARM is
# armhf or armel by the compiler's float ABI, as the loader tells them apart by the JVM's ELF
# header: os.arch is "arm" for both, and so is the processor of a native build (armv7l).
include(CheckCXXSymbolExists)
function(morvant_platform_name var system processor)
  string(TOLOWER ${system} os)
  if(processor MATCHES "^(x86_64|AMD64|amd64|x64)$")
    set(arch x86_64)
  elseif(processor MATCHES "^(i[3-6]86|x86)$")
    set(arch x86)
  elseif(processor MATCHES "^(aarch64|arm64|ARM64)$")
    set(arch aarch64)
  elseif(processor MATCHES "^arm(v[0-9].*)?$")
    check_cxx_symbol_exists(__ARM_PCS_VFP "" MORVANT_ARM_HARD_FLOAT)
    if(MORVANT_ARM_HARD_FLOAT)
      set(arch armhf)
    else()
      set(arch armel)
    endif()
  else()
    string(TOLOWER ${processor} arch)
  endif()
  set(${var} ${os}-${arch} PARENT_SCOPE)
endfunction()
morvant_platform_name(platform ${CMAKE_SYSTEM_NAME} ${CMAKE_SYSTEM_PROCESSOR})
# In the cache, where scripts/package reads each tree's platform.
set(MORVANT_PLATFORM ${platform} CACHE INTERNAL "The platform's name in morvant-all-platforms.jar")
unset(platform)

# MORVANT_STRIPPED_DIR/<library file>: the library stripped by this tree's strip, as CPack strips
# the packages' files, and dated by SOURCE_DATE_EPOCH as CPack's are: binutils' strip writes
# that time into a DLL's PE header, or else the current one.
set(MORVANT_STRIPPED_DIR ${PROJECT_BINARY_DIR}/stripped CACHE INTERNAL "Where morvant_stripped writes")
add_custom_command(OUTPUT ${MORVANT_STRIPPED_DIR}/stripped.stamp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${MORVANT_STRIPPED_DIR}
  COMMAND ${MORVANT_DATED_COMMAND} ${CMAKE_STRIP} -o
          ${MORVANT_STRIPPED_DIR}/$<TARGET_FILE_NAME:morvant> $<TARGET_FILE:morvant>
  COMMAND ${CMAKE_COMMAND} -E touch ${MORVANT_STRIPPED_DIR}/stripped.stamp
  DEPENDS morvant ${MORVANT_DATE_STAMP}
  COMMENT "Stripping the library as the jars carry it"
  VERBATIM)
add_custom_target(morvant_stripped ALL DEPENDS ${MORVANT_STRIPPED_DIR}/stripped.stamp)

if(NOT TARGET morvant_java)
  return()  # a tree without a JDK (Windows): its library goes into another tree's jar
endif()

get_target_property(_morvant_plain_jar morvant_java JAR_FILE)
set(MORVANT_PLATFORMS_JAR ${PROJECT_BINARY_DIR}/morvant-all-platforms.jar)
set(_morvant_platform_args)
set(_morvant_platform_files)
foreach(pair IN LISTS MORVANT_PLATFORM_LIBRARIES)
  if(NOT pair MATCHES "^([a-z0-9_]+-[a-z0-9_]+)=(.+)$")
    message(FATAL_ERROR "MORVANT_PLATFORM_LIBRARIES: \"${pair}\" is not platform=file")
  endif()
  list(APPEND _morvant_platform_args "${CMAKE_MATCH_1}=${CMAKE_MATCH_2}")
  list(APPEND _morvant_platform_files ${CMAKE_MATCH_2})
endforeach()
string(REPLACE ";" "|" _morvant_platform_args "${_morvant_platform_args}")
add_custom_command(OUTPUT ${MORVANT_PLATFORMS_JAR}
  COMMAND ${CMAKE_COMMAND} -DPLAIN_JAR=${_morvant_plain_jar} -DOUTPUT=${MORVANT_PLATFORMS_JAR}
          -DJAR=${Java_JAR_EXECUTABLE} -DVERSION=${PROJECT_VERSION} -DDATE=${MORVANT_JAR_DATE}
          -DWORK_DIR=${PROJECT_BINARY_DIR}/platforms-jar
          "-DLIBRARIES=${MORVANT_PLATFORM}=${MORVANT_STRIPPED_DIR}/$<TARGET_FILE_NAME:morvant>|${_morvant_platform_args}"
          -P ${PROJECT_SOURCE_DIR}/cmake/platform_jar.cmake
  # The stripped copy by its target (its file in a second target's rules would be made
  # twice) and by what changes it: the library and the date stamp.
  DEPENDS morvant morvant_stripped morvant_java ${_morvant_plain_jar} ${_morvant_platform_files}
          ${PROJECT_SOURCE_DIR}/cmake/platform_jar.cmake ${MORVANT_DATE_STAMP}
  COMMENT "Writing morvant-all-platforms.jar"
  VERBATIM)
add_custom_target(morvant_platforms_jar ALL DEPENDS ${MORVANT_PLATFORMS_JAR})
unset(_morvant_plain_jar)
unset(_morvant_platform_args)
unset(_morvant_platform_files)
