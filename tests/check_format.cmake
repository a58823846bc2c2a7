# Fails when a C or C++ file of the tree differs from what .clang-format asks.
#   cmake -DSOURCE_DIR=<repo> -DCLANG_FORMAT=<clang-format-14> -P check_format.cmake
set(dirs include bridge jnu platform imagesender adapter player tests bench cmake)
set(files)
foreach(dir IN LISTS dirs)
  file(GLOB_RECURSE found ${SOURCE_DIR}/${dir}/*.c ${SOURCE_DIR}/${dir}/*.cpp ${SOURCE_DIR}/${dir}/*.h)
  list(APPEND files ${found})
endforeach()
if(NOT files)
  message(FATAL_ERROR "check_format: no sources under ${SOURCE_DIR}")
endif()
execute_process(COMMAND ${CLANG_FORMAT} --style=file --dry-run -Werror ${files}
  WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE status ERROR_VARIABLE out)
list(LENGTH files count)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "check_format: these files need clang-format-14 -i:\n${out}")
endif()
message(STATUS "check_format: ${count} files formatted")
