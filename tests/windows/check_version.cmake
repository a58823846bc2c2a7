# Reads the version resource of each DLL back with the target's windres and
# checks it against the project's version: the fixed FILEVERSION and
# PRODUCTVERSION, and the strings FileVersion, ProductVersion and a
# FileDescription.
#   cmake -DWINDRES=<windres> -DVERSION=<x.y.z> -DFILES=<dll>[;<dll>...] -P check_version.cmake
string(REPLACE "." ", " fixed "${VERSION}, 0")
set(errors 0)
foreach(file IN LISTS FILES)
  execute_process(COMMAND ${WINDRES} --input ${file} --output-format rc
                  OUTPUT_VARIABLE rc ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message("${file}: ${WINDRES} cannot read its resources: ${err}")
    math(EXPR errors "${errors} + 1")
    continue()
  endif()
  foreach(expected IN ITEMS "FILEVERSION ${fixed}\n" "PRODUCTVERSION ${fixed}\n"
                            "VALUE \"FileVersion\", \"${VERSION}\""
                            "VALUE \"ProductVersion\", \"${VERSION}\"")
    string(FIND "${rc}" "${expected}" at)
    if(at LESS 0)
      string(STRIP "${expected}" expected)
      message("${file}: no ${expected} in its version resource")
      math(EXPR errors "${errors} + 1")
    endif()
  endforeach()
  if(NOT rc MATCHES "VALUE \"FileDescription\", \"[^\"]+\"")
    message("${file}: no FileDescription in its version resource")
    math(EXPR errors "${errors} + 1")
  endif()
endforeach()
if(errors GREATER 0)
  message(FATAL_ERROR "${errors} problem(s) in the version resources")
endif()
message("version ${VERSION} in the version resource of ${FILES}")
