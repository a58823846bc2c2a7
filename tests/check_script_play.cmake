# scripts/play builds what the player needs and nothing else, in a tree of its own, build/play,
# which it configures once without the tests and never again with an option, and leaves the
# rest of build/ alone; it prints its progress on standard error and the player's output on
# standard output, nothing of the build's; a failing build gives status 3 and the end of its
# log; --help shows the player's options unbuilt. Run from a copy of scripts/ with a recording cmake and dpkg-query on PATH, on a missing
# tree and on a configured one. The targets it names must be targets of BUILD_DIR (a dry run
# builds them).
#   cmake -DSOURCE_DIR=<repo> -DWORK_DIR=<dir> -DBUILD_DIR=<tree> -P check_script_play.cmake
cmake_minimum_required(VERSION 3.20)
set(repo ${WORK_DIR}/repo)
set(fake ${WORK_DIR}/bin)
set(log ${WORK_DIR}/calls.log)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${fake} ${repo}/build/kept)
file(COPY ${SOURCE_DIR}/scripts ${SOURCE_DIR}/player DESTINATION ${repo})
# The recording cmake prints what a real one would, on both streams. It configures a tree as
# far as scripts/play looks (the cache and the player's launcher, which prints its arguments)
# and fails a build while FAIL_BUILD is set.
file(WRITE ${fake}/cmake "#!/bin/sh
echo \"cmake $*\" >> '${log}'
echo '-- Configuring done'
echo '-- mvn not found: no Maven test' >&2
if [ \"$1\" = -S ]; then
    mkdir -p \"$4/player\"
    touch \"$4/CMakeCache.txt\"
    printf '#!/bin/sh\\necho \"played $*\"\\n' > \"$4/player/morvant-play\"
    chmod +x \"$4/player/morvant-play\"
fi
if [ \"$1\" = --build ]; then
    echo '[100%] Built target morvant'
    if [ -n \"$FAIL_BUILD\" ]; then
        echo 'player.cpp:1: error: the build broke' >&2
        exit 2
    fi
fi
")
file(WRITE ${fake}/dpkg-query "#!/bin/sh\necho 'install ok installed'\n")
foreach(tool IN ITEMS cmake dpkg-query)
  file(CHMOD ${fake}/${tool} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endforeach()
set(ENV{PATH} "${fake}:$ENV{PATH}")
set(ENV{JOBS} 2)

set(failures "")
set(targets "")
set(tree ${repo}/build/play)
foreach(case IN ITEMS missing configured)
  file(REMOVE ${log})
  execute_process(COMMAND ${repo}/scripts/play --volume 50 song.ogg
    WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  file(READ ${log} calls)
  string(REGEX MATCHALL "cmake --build ${tree} -j 2 --target [^\n]*" builds "${calls}")
  string(REGEX MATCHALL "cmake -S [^\n]*" configures "${calls}")
  set(want_configures "cmake -S ${repo} -B ${tree} -DMORVANT_TESTS=OFF")
  if(case STREQUAL "configured")
    set(want_configures "")
  endif()
  if(NOT status EQUAL 0 OR NOT out STREQUAL "played --volume 50 song.ogg\n")
    string(APPEND failures "${case} tree: status ${status}, output '${out}'\n${err}\n")
  endif()
  string(REGEX REPLACE "(^|\n)scripts/play: [^\n]*" "" other "${err}")
  if(NOT err MATCHES "scripts/play: building" OR NOT other MATCHES "^\n*$")
    string(APPEND failures "${case} tree: not its progress alone on standard error:\n${err}\n")
  endif()
  if(NOT configures STREQUAL want_configures)
    string(APPEND failures "${case} tree: configured by '${configures}', not '${want_configures}'\n")
  endif()
  string(REGEX REPLACE "cmake -S [^\n]*" "" rest "${calls}")
  list(LENGTH builds count)
  if(NOT count EQUAL 1 OR rest MATCHES " -D")
    string(APPEND failures "${case} tree: not one build of named targets, with no -D:\n${calls}\n")
  else()
    string(REGEX REPLACE "^cmake --build ${tree} -j 2 --target " "" targets "${builds}")
  endif()
endforeach()
file(GLOB in_build RELATIVE ${repo}/build ${repo}/build/*)
list(SORT in_build)
if(NOT in_build STREQUAL "kept;play")
  string(APPEND failures "scripts/play wrote into build/ beside build/play: ${in_build}\n")
endif()

# --help shows the player's options, from the sources, and builds nothing.
file(REMOVE_RECURSE ${tree})
file(REMOVE ${log})
execute_process(COMMAND ${repo}/scripts/play --help
  WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "\n  --volume N +volume" OR NOT out MATCHES "\n  130  interrupted"
   OR EXISTS ${log})
  string(APPEND failures "scripts/play --help: status ${status}, not the player's options alone:\n${out}${err}\n")
endif()

set(ENV{FAIL_BUILD} 1)
execute_process(COMMAND ${repo}/scripts/play
  WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 3 OR NOT err MATCHES "error: the build broke" OR NOT out STREQUAL "")
  string(APPEND failures "a failed build: status ${status}, not 3 with the build's error:\n${out}${err}\n")
endif()
unset(ENV{FAIL_BUILD})

# What it builds: the library, its jar, the engine adapter and the player; each a target.
separate_arguments(targets)
foreach(target IN ITEMS morvant morvant_java morvant-engine morvant_player)
  if(NOT target IN_LIST targets)
    string(APPEND failures "scripts/play does not build ${target}: ${targets}\n")
  endif()
endforeach()
unset(ENV{JOBS})
file(REMOVE ${fake}/cmake)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${targets} -- -n
  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  string(APPEND failures "${targets}: not targets of ${BUILD_DIR}:\n${err}\n")
endif()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
