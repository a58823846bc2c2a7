# Windows builds of morvant.dll (MinGW-w64: mingw-i686.cmake for 32-bit,
# mingw-x86_64.cmake for 64-bit Windows).
#
# JNI headers: the JDK's own jni.h, found on the build host, with the
# machine-dependent part for Windows from cmake/win32-include (the same for
# both: jint is a 32-bit long on either).
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(MORVANT_WIN64 ON)
elseif(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(MORVANT_WIN64 OFF)
else()
  message(FATAL_ERROR "morvant.dll is built for 32-bit or 64-bit x86 Windows")
endif()
enable_language(RC)

# GCC for 64-bit Windows keeps the stack 16-byte aligned only, yet may give
# a spilled 32-byte AVX vector an aligned move: the assembler makes every
# aligned vector move an unaligned one, which costs nothing on aligned data.
if(MORVANT_WIN64)
  add_compile_options(-Wa,-muse-unaligned-vector-move)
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
# the only source of exports. On 64-bit Windows, with one calling convention
# and no decoration, the same functions are exported under their plain names,
# from a .def derived from that list at build time.
function(morvant_windows_exports target)
  set(def ${PROJECT_SOURCE_DIR}/exports/morvant.def)
  set(derive ${PROJECT_SOURCE_DIR}/cmake/windows_import_def.cmake)
  set(import_def ${CMAKE_CURRENT_BINARY_DIR}/morvant-import.def)
  target_compile_definitions(${target} PRIVATE JNIEXPORT=)
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME morvant SUFFIX .dll)
  set_property(TARGET ${target} PROPERTY MORVANT_IMPORT_DEF ${import_def})
  # The runtime is linked in statically: the DLL needs only the system's.
  target_link_options(${target} PRIVATE -static-libgcc -static-libstdc++ -static)
  if(MORVANT_WIN64)
    # The import library that the linker writes from it is right as it is.
    add_custom_command(OUTPUT ${import_def}
      COMMAND ${CMAKE_COMMAND} -DEXPORTS=${def} -DOUTPUT=${import_def} -DPLAIN=ON -P ${derive}
      DEPENDS ${def} ${derive}
      VERBATIM)
    target_sources(${target} PRIVATE ${import_def})
    return()
  endif()
  target_sources(${target} PRIVATE ${def})
  # A .def name whose argument bytes differ from the function's must fail
  # the link instead of being quietly matched to another decoration.
  target_link_options(${target} PRIVATE "LINKER:--disable-stdcall-fixup")

  # The import library that the linker writes from the .def names every
  # standard-call function with one underscore too many; dlltool writes it
  # again from a .def derived from the same list (see windows_import_def.cmake).
  find_program(MORVANT_DLLTOOL NAMES ${CMAKE_DLLTOOL} ${MORVANT_MINGW_PREFIX}-dlltool dlltool
               REQUIRED)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DEXPORTS=${def} -DOUTPUT=${import_def} -P ${derive}
    COMMAND ${MORVANT_DLLTOOL} --input-def ${import_def} --dllname $<TARGET_FILE_NAME:${target}>
            --output-lib $<TARGET_LINKER_FILE_NAME:${target}>
    # dlltool names the library's members and symbols after the path it writes: no build path.
    WORKING_DIRECTORY $<TARGET_LINKER_FILE_DIR:${target}>
    VERBATIM)
endfunction()

# The DLL's version resource (FileVersion, ProductVersion, FileDescription), from
# the project's version and description, as Windows' file properties and
# installers read it.
function(morvant_windows_version target)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
