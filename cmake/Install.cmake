# Installation: the library, its public headers, the Java side's jar and a
# CMake package, so that other native code does
#
#   find_package(morvant 1.0 REQUIRED)
#   target_link_libraries(mine PRIVATE morvant::morvant)
#
# and gets the library, <morvant/jnu.h> (and <morvant/engine.h> for engine writers) and
# the JDK's jni.h on its include path. The package also sets morvant_JAR to
# the installed jar. On 32-bit Windows: bin/morvant.dll, lib/libmorvant.dll.a.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(MORVANT_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/morvant)
set(MORVANT_INSTALL_JARDIR ${CMAKE_INSTALL_DATADIR}/java)

install(FILES include/morvant/jnu.h include/morvant/engine.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/morvant)

if(WIN32)
  # jni.h stays the consumer's JDK's own; the 32-bit Windows half that it
  # includes is installed beside the headers, and the .def from which the
  # import library was made serves other toolchains.
  install(FILES cmake/win32-include/jni_md.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/morvant/win32)
  get_target_property(_morvant_import_def morvant MORVANT_IMPORT_DEF)
  install(FILES ${_morvant_import_def} DESTINATION ${CMAKE_INSTALL_LIBDIR})
  unset(_morvant_import_def)
endif()

# The JDK's include directories hold for this build tree only: the installed
# package finds the consumer's own JDK instead (find_dependency(JNI)).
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

install(TARGETS morvant EXPORT morvantTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(EXPORT morvantTargets NAMESPACE morvant:: DESTINATION ${MORVANT_INSTALL_CMAKEDIR})

if(TARGET morvant_java)
  install_jar(morvant_java DESTINATION ${MORVANT_INSTALL_JARDIR})
endif()

configure_package_config_file(cmake/morvantConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/morvantConfig.cmake
  INSTALL_DESTINATION ${MORVANT_INSTALL_CMAKEDIR}
  PATH_VARS MORVANT_INSTALL_JARDIR CMAKE_INSTALL_INCLUDEDIR)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/morvantConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/morvantConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/morvantConfigVersion.cmake
        DESTINATION ${MORVANT_INSTALL_CMAKEDIR})
