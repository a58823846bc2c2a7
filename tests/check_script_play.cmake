# scripts/play builds what the player needs and nothing else, in build/, and never sets a cache
# option there: run from a copy of scripts/ with build and package tools on PATH that record
# each call, on a missing tree and on a configured one. The targets it names must be targets
# of BUILD_DIR (a dry run builds them).
#   cmake -DSOURCE_DIR=<repo> -DWORK_DIR=<dir> -DBUILD_DIR=<tree> -P check_script_play.cmake
cmake_minimum_required(VERSION 3.20)
set(repo ${WORK_DIR}/repo)
set(fake ${WORK_DIR}/bin)
set(log ${WORK_DIR}/calls.log)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${fake} ${repo})
file(COPY ${SOURCE_DIR}/scripts DESTINATION ${repo})
# The recording cmake configures a tree as far as scripts/play looks: the cache and the
# player's launcher, which prints its arguments.
file(WRITE ${fake}/cmake "#!/bin/sh
echo \"cmake $*\" >> '${log}'
if [ \"$1\" = -S ]; then
    mkdir -p build/player
    touch build/CMakeCache.txt
    printf '#!/bin/sh\\necho \"played $*\"\\n' > build/player/morvant-play
    chmod +x build/player/morvant-play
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
foreach(tree IN ITEMS missing configured)
  file(REMOVE ${log})
  execute_process(COMMAND ${repo}/scripts/play --volume 50 song.ogg
    WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  file(READ ${log} calls)
  string(REGEX MATCHALL "cmake --build build -j 2 --target [^\n]*" builds "${calls}")
  string(REGEX MATCHALL "cmake -S [^\n]*" configures "${calls}")
  set(want_configures "cmake -S . -B build")
  if(tree STREQUAL "configured")
    set(want_configures "")
  endif()
  if(NOT status EQUAL 0 OR NOT out STREQUAL "played --volume 50 song.ogg\n")
    string(APPEND failures "${tree} tree: status ${status}, output '${out}'\n${err}\n")
  endif()
  if(NOT configures STREQUAL want_configures)
    string(APPEND failures "${tree} tree: configured by '${configures}', not '${want_configures}'\n")
  endif()
  list(LENGTH builds count)
  if(NOT count EQUAL 1 OR calls MATCHES " -D")
    string(APPEND failures "${tree} tree: not one build of named targets, with no -D:\n${calls}\n")
  else()
    string(REGEX REPLACE "^cmake --build build -j 2 --target " "" targets "${builds}")
  endif()
endforeach()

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
