# 32-bit Windows build of morvant.dll (MinGW-w64 i686; see mingw-i686.cmake).
#
# JNI headers: the JDK's own jni.h, found on the build host, with the
# machine-dependent part for Windows i686 from cmake/win32-include.
if(NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
  message(FATAL_ERROR "morvant.dll is built for 32-bit Windows only")
endif()

file(GLOB _morvant_jdk_includes LIST_DIRECTORIES true /usr/lib/jvm/*/include)
find_path(MORVANT_JNI_H_DIR jni.h
  HINTS ENV JAVA_HOME
  PATHS /usr/lib/jvm/default-java/include ${_morvant_jdk_includes}
  PATH_SUFFIXES include
  NO_CMAKE_FIND_ROOT_PATH
  DOC "Directory of the JDK's jni.h")
if(NOT MORVANT_JNI_H_DIR)
  message(FATAL_ERROR "jni.h not found: set MORVANT_JNI_H_DIR to a JDK's include directory")
endif()
set(JNI_INCLUDE_DIRS ${CMAKE_CURRENT_LIST_DIR}/win32-include ${MORVANT_JNI_H_DIR})
include_directories(SYSTEM ${JNI_INCLUDE_DIRS})

# Exports of morvant.dll: exactly the names in exports/morvant.def, under the
# decorated standard-call names that a 32-bit JVM looks natives up by. The
# compiler's own dllexport would add a second, differently decorated name for
# each function, so JNIEXPORT is empty inside the library and the .def file is
# the only source of exports.
function(morvant_windows_exports target)
  set(def ${PROJECT_SOURCE_DIR}/exports/morvant.def)
  target_sources(${target} PRIVATE ${def})
  target_compile_definitions(${target} PRIVATE JNIEXPORT=)
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME morvant SUFFIX .dll)
  # A .def name whose argument bytes differ from the function's must fail
  # the link instead of being quietly matched to another decoration.
  # The runtime is linked in statically: the DLL needs only the system's.
  target_link_options(${target} PRIVATE
    "LINKER:--disable-stdcall-fixup"
    -static-libgcc -static-libstdc++ -static)

  # The import library that the linker writes from the .def names every
  # standard-call function with one underscore too many; dlltool writes it
  # again from a .def derived from the same list (see windows_import_def.cmake).
  find_program(MORVANT_DLLTOOL NAMES ${CMAKE_DLLTOOL} ${MORVANT_MINGW_PREFIX}-dlltool dlltool
               REQUIRED)
  set(import_def ${CMAKE_CURRENT_BINARY_DIR}/morvant-import.def)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DEXPORTS=${def} -DOUTPUT=${import_def}
            -P ${PROJECT_SOURCE_DIR}/cmake/windows_import_def.cmake
    COMMAND ${MORVANT_DLLTOOL} --input-def ${import_def} --dllname $<TARGET_FILE_NAME:${target}>
            --output-lib $<TARGET_LINKER_FILE:${target}>
    VERBATIM)
  set_property(TARGET ${target} PROPERTY MORVANT_IMPORT_DEF ${import_def})
endfunction()
