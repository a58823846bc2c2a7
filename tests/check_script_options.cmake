# The options of the scripts in scripts/: -h and --help print the help to standard output and
# exit 0, a wrong option prints the usage to standard error and exits 2, and neither builds,
# configures or installs anything (the build and package tools on PATH record any call).
#   cmake -DSOURCE_DIR=<repo> -DWORK_DIR=<dir> -P check_script_options.cmake
# scripts/play hands every other argument to the player, whose own usage error is status 1.
cmake_minimum_required(VERSION 3.20)
set(cases
  "test|--help|0" "test|-h|0" "test|--no-such-option|2" "test|--skip-windows,--bogus|2"
  "package|--help|0" "package|--no-such-option|2"
  "play|--help|0" "play|-h|0" "play|--real-output,--help|0"
  "bench|--help|0" "bench|--no-such-option|2" "bench|one,two|2"
  "target-root|--help|0" "target-root|--no-such-option|2" "target-root|i386|2")

set(fake ${WORK_DIR}/bin)
set(log ${WORK_DIR}/calls.log)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${fake})
foreach(tool IN ITEMS cmake ctest cpack make apt-get apt dpkg dpkg-query sudo)
  file(WRITE ${fake}/${tool} "#!/bin/sh\necho \"${tool} $*\" >> '${log}'\nexit 1\n")
  file(CHMOD ${fake}/${tool} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endforeach()
set(ENV{PATH} "${fake}:$ENV{PATH}")

set(failures "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 script)
  list(GET parts 1 arguments)
  list(GET parts 2 want)
  string(REPLACE "," ";" arguments "${arguments}")
  file(REMOVE ${log})
  execute_process(COMMAND ${SOURCE_DIR}/scripts/${script} ${arguments}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REPLACE ";" " " what "scripts/${script} ${arguments}")
  if(NOT status STREQUAL want)
    string(APPEND failures "${what}: exit status ${status}, not ${want}\n${out}${err}\n")
  elseif(want EQUAL 0 AND (NOT out MATCHES "(^|\n)  scripts/${script}( |\n)" OR NOT err STREQUAL ""))
    string(APPEND failures "${what}: no help on standard output alone\n${out}${err}\n")
  elseif(want EQUAL 2 AND (NOT err MATCHES "(^|\n)usage: scripts/${script}( |\n)"
                           OR NOT out STREQUAL ""))
    string(APPEND failures "${what}: no usage on standard error alone\n${out}${err}\n")
  endif()
  if(EXISTS ${log})
    file(READ ${log} calls)
    string(APPEND failures "${what} called:\n${calls}\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
