# Binary packages with CPack (scripts/package makes them; packaging/README.md):
#   Linux: Debian packages from the components of a Debian layout, which a
#          plain `cmake --install` leaves out:
#            libmorvant-jni         the library in /usr/lib/<triplet>/jni (on the JDK's
#                                   default java.library.path)
#            libmorvant-java        (all) /usr/share/java/morvant-<version>.jar, morvant.jar,
#                                   the POM in /usr/share/maven-repo
#            libmorvant-dev         headers, pkg-config file, CMake package
#            libmorvant-engine-vlc  the adapter in /usr/lib/<triplet>/morvant
#            morvant-player         /usr/bin/morvant-play, its jar in /usr/share/morvant-player
#            morvant-player-window  the window's JNI library beside the engine, a desktop
#                                   entry and an icon (morvant-play --window)
#            libmorvant             (all) transitional: the 1.0.0 package of the library and
#                                   the jar, now empty, depending on the two that took them
#   Windows: a zip of the installed prefix (bin/, lib/, include/morvant/, the CMake package),
#            for i686 or x86_64, with lib/morvant-all-platforms.jar and README.txt.
# Every name carries the project's version.
set(CPACK_PACKAGE_NAME morvant)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tessaline")
set(CPACK_PACKAGE_CONTACT "morvant developers <morvant@tessaline.org>")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
# The date of every archive and its members (cmake/Reproducible.cmake), for cpack's own process.
set(CPACK_MORVANT_SOURCE_DATE_EPOCH "${MORVANT_SOURCE_DATE_EPOCH}")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_dated.cmake)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(WIN32)
  # Beside the prefix: the jar with every platform's library (written by another tree:
  # scripts/package passes it) and a short README.txt.
  set(MORVANT_ZIP_JAR "" CACHE FILEPATH "morvant-all-platforms.jar for the zip's lib/ (empty: none)")
  if(MORVANT_ZIP_JAR)
    install(FILES ${MORVANT_ZIP_JAR} DESTINATION ${CMAKE_INSTALL_LIBDIR}
            RENAME morvant-all-platforms.jar)
  endif()
  configure_file(packaging/windows-README.txt.in ${PROJECT_BINARY_DIR}/README.txt @ONLY
                 NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/README.txt DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_PACKAGE_FILE_NAME morvant-${PROJECT_VERSION}-windows-${CMAKE_SYSTEM_PROCESSOR})
  include(CPack)
  return()
endif()

if(NOT CMAKE_LIBRARY_ARCHITECTURE OR CMAKE_CROSSCOMPILING)
  message(STATUS "No multiarch directory for this target: no Debian packages")
  return()
endif()
set(MORVANT_DEBIAN_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE})
set(MORVANT_DEBIAN_JNIDIR ${MORVANT_DEBIAN_LIBDIR}/jni)
morvant_install_layout(debian EXCLUDE_FROM_ALL COMPONENT_PREFIX debian_
  LIBDIR ${MORVANT_DEBIAN_LIBDIR} JNIDIR ${MORVANT_DEBIAN_JNIDIR} PREFIX /usr
  JAVA_HOME /usr/lib/jvm/default-java)

set(CPACK_GENERATOR DEB)
# Each package with ELF files gets a -dbgsym package of their debug information under
# /usr/lib/debug/.build-id/, and ships them stripped with a link to it (CPack strips them itself:
# CPACK_STRIP_FILES would leave no debug information to split off). debug_packages.cmake mends
# what CPack writes into the debug packages.
set(CPACK_STRIP_FILES OFF)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debug_packages.cmake)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_COMPONENTS_ALL)
# The changelog, written once every package is declared (it names them).
set(_morvant_changelog ${PROJECT_BINARY_DIR}/install/debian/changelog)
set(_morvant_debian_packages)

# morvant_debian_package(<part> <package> SECTION <s> [ARCHITECTURE all] [DEPENDS <d>]
#                        [TAKES_OVER <older package>...] [TRANSITIONAL]
#                        SUMMARY <line> DESCRIPTION <text>):
# the package of component debian_<part>, with dependencies beyond those of its shared
# libraries, and its copyright and changelog. TAKES_OVER: packages of an older release whose
# files it now holds (Replaces and Breaks them before this version; tests/package checks the
# list against the 1.0.0 packages' files). TRANSITIONAL: <package> is such an older package,
# kept as an empty one that depends on those declared before that take it over (>=, as an
# Architecture: all package may depend on an architecture-specific one), so that upgrading it
# brings them in.
macro(morvant_debian_package part package)
  cmake_parse_arguments(_pkg "TRANSITIONAL" "SECTION;ARCHITECTURE;DEPENDS;SUMMARY;DESCRIPTION"
                        "TAKES_OVER" ${ARGN})
  string(TOUPPER debian_${part} _pkg_component)
  list(APPEND CPACK_COMPONENTS_ALL debian_${part})
  foreach(_pkg_old IN LISTS _pkg_TAKES_OVER)
    list(APPEND _morvant_successors_${_pkg_old} "${package} (>= ${PROJECT_VERSION})")
  endforeach()
  if(_pkg_TRANSITIONAL)
    if(NOT _morvant_successors_${package})
      message(FATAL_ERROR "transitional package ${package}: no package takes it over")
    endif()
    list(JOIN _morvant_successors_${package} ", " _pkg_DEPENDS)
    list(APPEND _morvant_debian_packages "${package} (transitional)")
  else()
    list(APPEND _morvant_debian_packages ${package})
  endif()
  set(CPACK_DEBIAN_${_pkg_component}_PACKAGE_NAME ${package})
  set(CPACK_DEBIAN_${_pkg_component}_PACKAGE_SECTION ${_pkg_SECTION})
  set(CPACK_DEBIAN_${_pkg_component}_PACKAGE_DEPENDS "${_pkg_DEPENDS}")
  if(_pkg_ARCHITECTURE)
    set(CPACK_DEBIAN_${_pkg_component}_PACKAGE_ARCHITECTURE ${_pkg_ARCHITECTURE})
  endif()
  list(TRANSFORM _pkg_TAKES_OVER APPEND " (<< ${PROJECT_VERSION})")
  list(JOIN _pkg_TAKES_OVER ", " _pkg_TAKES_OVER)
  set(CPACK_DEBIAN_${_pkg_component}_PACKAGE_REPLACES "${_pkg_TAKES_OVER}")
  set(CPACK_DEBIAN_${_pkg_component}_PACKAGE_BREAKS "${_pkg_TAKES_OVER}")
  set(CPACK_COMPONENT_${_pkg_component}_DESCRIPTION "${_pkg_SUMMARY}\n${_pkg_DESCRIPTION}")
  install(FILES packaging/copyright ${_morvant_changelog}.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package}
          COMPONENT debian_${part} EXCLUDE_FROM_ALL)
  # A package's own README, packaging/<package>.README.in, where there is one.
  if(EXISTS ${PROJECT_SOURCE_DIR}/packaging/${package}.README.in)
    configure_file(packaging/${package}.README.in ${PROJECT_BINARY_DIR}/install/debian/${package}/README @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/install/debian/${package}/README
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT debian_${part} EXCLUDE_FROM_ALL)
  endif()
endmacro()

morvant_debian_package(jni libmorvant-jni SECTION java TAKES_OVER libmorvant
  SUMMARY "${MORVANT_DESCRIPTION}"
  DESCRIPTION "The native library that the Tessaline media player loads into its JVM: the
natives of org.tessaline.ihm.mediaplayer.WVLC.Morvant, which load a media
engine library at run time and forward to it, and the JNU_ utility functions
for any JNI code in the process. It is installed on the default library path
of Debian's JDK, where System.loadLibrary finds it by its name, morvant. The
Java classes are in libmorvant-java.")
morvant_debian_package(java libmorvant-java SECTION java ARCHITECTURE all TAKES_OVER libmorvant
  DEPENDS "libmorvant-jni (>= ${PROJECT_VERSION})"
  SUMMARY "Java classes of libmorvant"
  DESCRIPTION "The classes whose natives libmorvant-jni holds,
org.tessaline.ihm.mediaplayer.WVLC.Morvant and org.tessaline.sabrelin.Sabrelin,
in /usr/share/java/morvant.jar, and the Maven artifact
${MORVANT_MAVEN_GROUP}:morvant in /usr/share/maven-repo for Debian's Maven
and Gradle builds.")
morvant_debian_package(development libmorvant-dev SECTION libdevel
  DEPENDS "libmorvant-jni (= ${PROJECT_VERSION}), default-jdk-headless"
  SUMMARY "development files for libmorvant"
  DESCRIPTION "Headers (<morvant/jnu.h>, <morvant/engine.h>), the pkg-config file morvant.pc
and the CMake package morvant (imported target morvant::morvant) for JNI code
that calls the JNU_ functions of libmorvant, and for engine libraries.")
if(TARGET morvant_player)
  morvant_debian_package(engine libmorvant-engine-vlc SECTION libs DEPENDS "vlc-plugin-base"
    SUMMARY "media engine for libmorvant on libvlc"
    DESCRIPTION "The engine library on libvlc 3 that a Java program hands the natives of
org.tessaline.ihm.mediaplayer.WVLC.Morvant (VLC_LoadLibrary) by its path,
/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/morvant/libmorvant-engine.so.")
  morvant_debian_package(player morvant-player SECTION sound
    DEPENDS "libmorvant-jni (= ${PROJECT_VERSION}), libmorvant-java (= ${PROJECT_VERSION}), \
libmorvant-engine-vlc (= ${PROJECT_VERSION}), \
default-jre-headless (>= 2:1.17) | java17-runtime-headless"
    SUMMARY "command-line media player on libmorvant and libvlc"
    DESCRIPTION "morvant-play plays files and URLs through the Java side of libmorvant and an
engine library on libvlc 3, with a progress bar. Without media it plays a
generated tone. It plays headless by default, and on the sound card and the
display with --real-output.")
  if(TARGET morvant_player_window)
    morvant_debian_package(window morvant-player-window SECTION video
      DEPENDS "morvant-player (= ${PROJECT_VERSION}), default-jre (>= 2:1.17) | java17-runtime, \
vlc-plugin-video-output"
      SUMMARY "media player window on libmorvant and libvlc"
      DESCRIPTION "morvant-play --window plays files and URLs in a window: the video in the
window, with play and pause, stop, previous and next, a seek bar, volume and
mute, full screen and the playlist. This package holds its JNI library (over
the JDK's AWT native interface), a desktop entry for audio and video files and
its icon.")
  endif()
endif()
# The 1.0.0 package of the library and the jar: on an upgrade, apt takes this one and with it
# the packages it was split into; lintian knows it as transitional by "transitional package".
morvant_debian_package(transitional libmorvant SECTION oldlibs ARCHITECTURE all TRANSITIONAL
  SUMMARY "JNI library of the Tessaline media player - transitional package"
  DESCRIPTION "libmorvant is now split into libmorvant-jni, the native library, and
libmorvant-java, its Java classes. This is a transitional package that brings
in both. It holds no files and can be removed once nothing depends on it.")

# Dated by SOURCE_DATE_EPOCH when it is set, so that the packages can be rebuilt alike.
string(TIMESTAMP MORVANT_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
list(TRANSFORM _morvant_debian_packages PREPEND "    - ")
list(JOIN _morvant_debian_packages "\n" MORVANT_DEBIAN_PACKAGES)
configure_file(packaging/changelog.in ${_morvant_changelog} @ONLY)
execute_process(COMMAND gzip -9nf ${_morvant_changelog} COMMAND_ERROR_IS_FATAL ANY)
include(CPack)
