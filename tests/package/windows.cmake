# The Windows zip of the cross-built tree BUILD_DIR, made by cpack and unpacked into WORK_DIR;
# its file list against CONTENTS (VERSION put in).
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DCONTENTS=... -DVERSION=... -P windows.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/../step.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
step("cpack" cpack --config ${BUILD_DIR}/CPackConfig.cmake -G ZIP -B ${WORK_DIR})
set(name morvant-${VERSION}-windows-i686)
set(zip ${WORK_DIR}/${name}.zip)
if(NOT EXISTS ${zip})
  message(FATAL_ERROR "cpack made no ${zip}")
endif()
file(ARCHIVE_EXTRACT INPUT ${zip} DESTINATION ${WORK_DIR}/unpacked)

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${WORK_DIR}/unpacked/${name}
     ${WORK_DIR}/unpacked/${name}/*)
file(GLOB top RELATIVE ${WORK_DIR}/unpacked ${WORK_DIR}/unpacked/*)
file(STRINGS ${CONTENTS} expected REGEX "^[^#]")
string(REPLACE "@version@" "${VERSION}" expected "${expected}")
list(SORT files)
list(SORT expected)
if(NOT top STREQUAL name OR NOT files STREQUAL expected)
  string(REPLACE ";" "\n  " files "${files}")
  string(REPLACE ";" "\n  " expected "${expected}")
  message(FATAL_ERROR "${zip} holds ${top}/ with\n  ${files}\nexpected ${name}/ with\n  ${expected}")
endif()
