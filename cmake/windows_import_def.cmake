# Writes a module-definition file derived from the DLL's export list.
#   cmake -DEXPORTS=<exports/morvant.def> -DOUTPUT=<file> [-DPLAIN=ON] -P windows_import_def.cmake
#
# 32-bit Windows: the file from which dlltool makes the import library
# libmorvant.dll.a. A C or C++ compiler refers to a standard-call function
# of jnu.h as __imp__JNU_ThrowByName@12 (it adds the underscore itself). The
# export list names the DLL's export _JNU_ThrowByName@12, to which dlltool
# would add a second underscore; so each standard-call export E = I becomes
# "I == E": symbols from I, imported by the name E as it stands. A cdecl
# export keeps its one name.
#
# PLAIN (64-bit Windows, one calling convention, no decoration): each export
# under its plain name, _JNU_ThrowByName@12 as JNU_ThrowByName. The file is
# then both the DLL's export list and the import library's.
cmake_minimum_required(VERSION 3.20)
file(STRINGS ${EXPORTS} lines)
get_filename_component(source ${EXPORTS} NAME)
set(out "; Made from ${source} by windows_import_def.cmake; not edited by hand.\n")
set(in_exports OFF)
foreach(line IN LISTS lines)
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^;")
    continue()
  elseif(line MATCHES "^LIBRARY ")
    string(APPEND out "${line}\n")
  elseif(line STREQUAL "EXPORTS")
    string(APPEND out "EXPORTS\n")
    set(in_exports ON)
  elseif(in_exports AND PLAIN AND line MATCHES "^_([A-Za-z0-9_]+)@[0-9]+ *= *[^ =]+$")
    string(APPEND out "  ${CMAKE_MATCH_1}\n")
  elseif(in_exports AND NOT PLAIN AND line MATCHES "^([^ =]+) *= *([^ =]+)$")
    string(APPEND out "  ${CMAKE_MATCH_2} == ${CMAKE_MATCH_1}\n")
  elseif(in_exports AND line MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
    string(APPEND out "  ${line}\n")
  else()
    message(FATAL_ERROR "${EXPORTS}: cannot derive an import entry from '${line}'")
  endif()
endforeach()
file(WRITE ${OUTPUT} "${out}")
