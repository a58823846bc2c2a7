# Installation: the library, its public headers, the Java side's jar, a CMake
# package and a pkg-config file, so that other native code does
#
#   find_package(morvant 1.0 REQUIRED)
#   target_link_libraries(mine PRIVATE morvant::morvant)
#
# or `pkg-config --cflags --libs morvant`, and gets the library, <morvant/jnu.h>
# (and <morvant/engine.h> for engine writers) and the JDK's jni.h on its include
# path. The CMake package also sets morvant_JAR to the installed jar, and a
# Maven POM (org.tessaline:morvant) in share/maven-repo makes the jar a Maven
# artifact. Beside them: the engine adapter in lib/morvant and the player with
# its command, morvant-play.
#
# `cmake --install` installs the layout of a prefix (lib/, include/, share/java,
# bin/; on Windows bin/morvant.dll, lib/libmorvant.dll.a, include/morvant/ with
# the Windows jni_md.h in include/morvant/win32/, and the CMake package).
# The Debian packages (cmake/Packaging.cmake) install the same files in Debian's
# places through a second layout of components left out of a plain
# installation; both come from morvant_install_layout below.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The JDK's include directories hold for this build tree only: the installed
# package finds the consumer's own JDK instead (morvantConfig.cmake).
get_target_property(_morvant_includes morvant INTERFACE_INCLUDE_DIRECTORIES)
set(_morvant_build_includes)
foreach(dir IN LISTS _morvant_includes)
  if(dir IN_LIST JNI_INCLUDE_DIRS)
    list(APPEND _morvant_build_includes "$<BUILD_INTERFACE:${dir}>")
  else()
    list(APPEND _morvant_build_includes "${dir}")
  endif()
endforeach()
set_property(TARGET morvant PROPERTY INTERFACE_INCLUDE_DIRECTORIES "${_morvant_build_includes}")
unset(_morvant_includes)
unset(_morvant_build_includes)

write_basic_package_version_file(${PROJECT_BINARY_DIR}/morvantConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)

# morvant_install_layout(<name> [EXCLUDE_FROM_ALL] [COMPONENT_PREFIX <p>]
#                        LIBDIR <dir> JNIDIR <dir> [PREFIX <abs>] [JAVA_HOME <jdk>])
# Installs everything into components <p>jni (the library), <p>java (the jar
# and its POM), <p>development (headers, CMake package, pkg-config file),
# <p>engine (the adapter), <p>player (the player's jar and its command) and
# <p>window (the player window's JNI library, its desktop entry and icon).
# LIBDIR takes the pkg-config and CMake files and the adapter's directory
# morvant/, JNIDIR the library. PREFIX
# is the one prefix the layout is for (written into the pkg-config file);
# without it the pkg-config file finds the prefix from its own place.
# JAVA_HOME is the JDK the pkg-config file and the CMake package take jni.h
# from (default: the build's, on Windows Debian's default-java); a consumer
# sets another with --define-variable=java_home=... or JAVA_HOME.
function(morvant_install_layout name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "EXCLUDE_FROM_ALL"
                        "COMPONENT_PREFIX;LIBDIR;JNIDIR;PREFIX;JAVA_HOME" "")
  set(exclude)
  if(arg_EXCLUDE_FROM_ALL)
    set(exclude EXCLUDE_FROM_ALL)
  endif()
  set(jni COMPONENT ${arg_COMPONENT_PREFIX}jni ${exclude})
  set(java COMPONENT ${arg_COMPONENT_PREFIX}java ${exclude})
  set(engine COMPONENT ${arg_COMPONENT_PREFIX}engine ${exclude})
  set(development COMPONENT ${arg_COMPONENT_PREFIX}development ${exclude})
  set(player COMPONENT ${arg_COMPONENT_PREFIX}player ${exclude})
  set(window COMPONENT ${arg_COMPONENT_PREFIX}window ${exclude})
  set(out ${PROJECT_BINARY_DIR}/install/${name})
  set(cmakedir ${arg_LIBDIR}/cmake/morvant)
  set(pcdir ${arg_LIBDIR}/pkgconfig)
  set(MORVANT_INSTALL_JARDIR ${CMAKE_INSTALL_DATADIR}/java)

  install(FILES include/morvant/jnu.h include/morvant/engine.h
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/morvant ${development})
  if(WIN32)
    # jni.h stays the consumer's JDK's own; the Windows half that it
    # includes is installed beside the headers, and the .def from which the
    # import library was made serves other toolchains.
    install(FILES cmake/win32-include/jni_md.h
            DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/morvant/win32 ${development})
    get_target_property(importDef morvant MORVANT_IMPORT_DEF)
    install(FILES ${importDef} DESTINATION ${arg_LIBDIR} ${development})
    # The licence at the top of the prefix (and of the zip); the Debian packages point to the
    # system's copy from their copyright file instead.
    install(FILES LICENSE DESTINATION . ${jni})
  endif()
  install(TARGETS morvant EXPORT morvantTargets-${name}
          LIBRARY DESTINATION ${arg_JNIDIR} ${jni}
          ARCHIVE DESTINATION ${arg_LIBDIR} ${development}
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} ${jni})
  install(EXPORT morvantTargets-${name} FILE morvantTargets.cmake NAMESPACE morvant::
          DESTINATION ${cmakedir} ${development})
  # The JDK whose jni.h the CMake package and the pkg-config file take where the consumer
  # names none.
  set(configJavaHome ${arg_JAVA_HOME})
  set(configJniMdDir)
  if(NOT WIN32)
    file(RELATIVE_PATH configJniMdDir ${JAVA_INCLUDE_PATH} ${JAVA_INCLUDE_PATH2})
    if(NOT configJavaHome)
      get_filename_component(configJavaHome ${JAVA_INCLUDE_PATH} DIRECTORY)
    endif()
  elseif(NOT configJavaHome)
    set(configJavaHome /usr/lib/jvm/default-java)
  endif()
  configure_package_config_file(cmake/morvantConfig.cmake.in ${out}/morvantConfig.cmake
    INSTALL_DESTINATION ${cmakedir}
    PATH_VARS MORVANT_INSTALL_JARDIR CMAKE_INSTALL_INCLUDEDIR)
  install(FILES ${out}/morvantConfig.cmake ${PROJECT_BINARY_DIR}/morvantConfigVersion.cmake
          DESTINATION ${cmakedir} ${development})
  if(WIN32)
    return()
  endif()

  # The jar under its versioned name and morvant.jar beside it, as Debian's Java
  # policy has it.
  get_target_property(jar morvant_java JAR_FILE)
  get_filename_component(jarName ${jar} NAME)
  string(REGEX REPLACE "[.]jar$" "-${PROJECT_VERSION}.jar" versionedJarName ${jarName})
  file(CREATE_LINK ${versionedJarName} ${out}/${jarName} SYMBOLIC)
  install(FILES ${jar} DESTINATION ${MORVANT_INSTALL_JARDIR} RENAME ${versionedJarName} ${java})
  install(FILES ${out}/${jarName} DESTINATION ${MORVANT_INSTALL_JARDIR} ${java})

  # The jar as a Maven artifact in Debian's repository layout: the POM under the version and
  # again under the version "debian" that Debian's own Maven builds ask for, each beside a link
  # to the versioned jar.
  string(REPLACE "." "/" groupPath ${MORVANT_MAVEN_GROUP})
  get_filename_component(artifact ${jarName} NAME_WE)
  foreach(pomVersion IN ITEMS ${PROJECT_VERSION} debian)
    set(artifactDir ${CMAKE_INSTALL_DATADIR}/maven-repo/${groupPath}/${artifact}/${pomVersion})
    file(RELATIVE_PATH jarLink /root/${artifactDir}
         /root/${MORVANT_INSTALL_JARDIR}/${versionedJarName})
    set(pomOut ${out}/maven/${pomVersion})
    configure_file(packaging/morvant.pom.in ${pomOut}/${artifact}-${pomVersion}.pom @ONLY)
    file(CREATE_LINK ${jarLink} ${pomOut}/${artifact}-${pomVersion}.jar SYMBOLIC)
    install(FILES ${pomOut}/${artifact}-${pomVersion}.pom ${pomOut}/${artifact}-${pomVersion}.jar
            DESTINATION ${artifactDir} ${java})
  endforeach()

  # pkg-config: jni.h and its machine-dependent half (include/linux) from java_home, by default
  # configJavaHome.
  if(arg_PREFIX)
    set(pcPrefix ${arg_PREFIX})
  else()
    file(RELATIVE_PATH up /root/${pcdir} /root)
    string(REGEX REPLACE "/$" "" up ${up})
    set(pcPrefix "\${pcfiledir}/${up}")
  endif()
  set(pcLibDir ${arg_JNIDIR})
  configure_file(cmake/morvant.pc.in ${out}/morvant.pc @ONLY)
  install(FILES ${out}/morvant.pc DESTINATION ${pcdir} ${development})

  if(NOT TARGET morvant_player)
    return()
  endif()
  # The engine library in the project's own directory, where any Java program
  # loads it by path; the player's command finds its jars and libraries from its
  # own place, so a layout works wherever it is unpacked.
  set(engineDir ${arg_LIBDIR}/morvant)
  set(playerJarDir ${CMAKE_INSTALL_DATADIR}/morvant-player)
  file(RELATIVE_PATH launcherToPrefix /root/${CMAKE_INSTALL_BINDIR} /root)
  string(REGEX REPLACE "/$" "" launcherToPrefix ${launcherToPrefix})
  get_target_property(playerJar morvant_player JAR_FILE)
  get_filename_component(playerJarName ${playerJar} NAME)
  set(launcherPlayerJar ${playerJarDir}/${playerJarName})
  set(launcherJar ${MORVANT_INSTALL_JARDIR}/${jarName})
  set(launcherLibrary ${arg_JNIDIR}/$<TARGET_FILE_NAME:morvant>)
  set(launcherEngine ${engineDir}/$<TARGET_FILE_NAME:morvant-engine>)
  # The window's library, beside the engine; the command names it whether it is there or not.
  set(launcherWindow ${engineDir}/libmorvant-player-window.so)
  list(JOIN MORVANT_PLAYER_JVM_OPTIONS " " launcherJvmOptions)
  list(JOIN MORVANT_PLAYER_WINDOW_JVM_OPTIONS " " launcherWindowJvmOptions)
  configure_file(packaging/morvant-play.in ${out}/morvant-play.in @ONLY)
  file(GENERATE OUTPUT ${out}/morvant-play INPUT ${out}/morvant-play.in)
  install(TARGETS morvant-engine LIBRARY DESTINATION ${engineDir} ${engine})
  install(FILES ${playerJar} DESTINATION ${playerJarDir} ${player})
  install(PROGRAMS ${out}/morvant-play DESTINATION ${CMAKE_INSTALL_BINDIR} ${player})
  if(TARGET morvant_player_window)
    install(TARGETS morvant_player_window LIBRARY DESTINATION ${engineDir} ${window})
    install(FILES packaging/morvant-player.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
            ${window})
    install(FILES packaging/morvant-player.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps ${window})
  endif()
  if(COMMAND morvant_play_manual)
    morvant_play_manual(${name} ${out} "${arg_PREFIX}" ${player})
  endif()
endfunction()

if(TARGET morvant_player)
  include(cmake/PlayManual.cmake)
endif()

morvant_install_layout(prefix LIBDIR ${CMAKE_INSTALL_LIBDIR} JNIDIR ${CMAKE_INSTALL_LIBDIR})
