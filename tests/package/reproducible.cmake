# The same sources built again in another folder at another time give the same packages, byte
# for byte: the source tree is copied to WORK_DIR/elsewhere/source (no build folder, no .git),
# built there as the first tree was (its build type, warnings and JDK) into a tree outside it,
# with the same SOURCE_DATE_EPOCH, and packed, the clock 400 days ahead (FAKETIME, libfaketime's
# command, where installed). Every file of FIRST_DEBS (.deb, .ddeb), the jars JARS of
# FIRST_TREE (paths relative to it), and for each Windows side of ZIPS
# (<processor>=<folder of its zips>=<its tree>, built with cmake/mingw-<processor>.cmake) its
# zips and its stripped DLL, as a jar carries it, are compared with cmp; diffoscope (where
# installed) shows how a file differs.
#   cmake -DSOURCE_DIR=<repo> -DWORK_DIR=<dir> -DEPOCH=<seconds> -DFIRST_DEBS=<dir>
#         -DFIRST_TREE=<dir> -DJARS=<path>;... [-DZIPS=<processor>=<dir>=<tree>;...]
#         -DBUILD_TYPE=<type> -DWERROR=<bool> -DJAVA_HOME=<jdk> [-DGENERATOR=<g>] [-DJOBS=<n>]
#         [-DFAKETIME=<path>] [-DDIFFOSCOPE=<path>] -P reproducible.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/../step.cmake)

set(elsewhere ${WORK_DIR}/elsewhere)
set(source ${elsewhere}/source)
file(REMOVE_RECURSE ${elsewhere})
string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" top "${SOURCE_DIR}")
file(COPY ${SOURCE_DIR}/ DESTINATION ${source}
     REGEX "^${top}/(build[^/]*|\\.git)$" EXCLUDE PATTERN "*.class" EXCLUDE)

set(generator)
if(GENERATOR)
  set(generator -G ${GENERATOR})
endif()
if(NOT JOBS)
  set(JOBS 2)
endif()
set(ENV{JAVA_HOME} ${JAVA_HOME})
foreach(var CFLAGS CXXFLAGS LDFLAGS CPPFLAGS)
  unset(ENV{${var}})
endforeach()
set(options -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DMORVANT_TESTS=OFF -DMORVANT_WERROR=${WERROR})
# Every command of the second copy, configure to cpack, runs at the later time; monotonic clocks
# stay real (the JVM times its own work by them).
set(later)
if(FAKETIME)
  set(ENV{FAKETIME_DONT_FAKE_MONOTONIC} 1)
  set(later ${FAKETIME} -f +400d)
else()
  message(STATUS "No faketime (Debian package faketime): the second copy is built at the same time")
endif()
# The copy has no git history: its configure is handed the date that the first tree's took from
# git, and its build, like the first tree's, runs without it in the environment.
set(configure ${later} ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${EPOCH} ${CMAKE_COMMAND})

set(linux ${elsewhere}/linux)
step("configure" ${configure} -S ${source} -B ${linux} ${generator} ${options})
step("build" ${later} ${CMAKE_COMMAND} --build ${linux} --parallel ${JOBS})
step("cpack -G DEB" ${later} cpack --config ${linux}/CPackConfig.cmake -G DEB -B ${elsewhere}/debs)
file(GLOB firsts RELATIVE ${FIRST_DEBS} ${FIRST_DEBS}/*.deb ${FIRST_DEBS}/*.ddeb)
set(pairs)
foreach(name IN LISTS firsts)
  list(APPEND pairs ${FIRST_DEBS}/${name} ${elsewhere}/debs/${name})
endforeach()
foreach(jar IN LISTS JARS)
  list(APPEND pairs ${FIRST_TREE}/${jar} ${linux}/${jar})
endforeach()

# Each Windows side: <processor>=<folder of its first zips>=<its first tree>, built with its
# toolchain file; its zip carries the jar with every platform of the tree built here, as the
# first zips carry the first tree's.
foreach(side IN LISTS ZIPS)
  string(REPLACE "=" ";" side "${side}")
  list(GET side 0 processor)
  list(GET side 1 first)
  list(GET side 2 first_tree)
  set(tree ${elsewhere}/windows-${processor})
  step("configure ${processor}" ${configure} -S ${source} -B ${tree} ${generator}
       ${options} -DCMAKE_TOOLCHAIN_FILE=${source}/cmake/mingw-${processor}.cmake
       -DMORVANT_ADAPTER=OFF -DMORVANT_ZIP_JAR=${linux}/morvant-all-platforms.jar)
  step("build ${processor}" ${later} ${CMAKE_COMMAND} --build ${tree} --target morvant_stripped
       --parallel ${JOBS})
  step("cpack -G ZIP" ${later} cpack --config ${tree}/CPackConfig.cmake -G ZIP -B ${tree}/zips)
  list(APPEND pairs ${first_tree}/stripped/morvant.dll ${tree}/stripped/morvant.dll)
  file(GLOB zips RELATIVE ${first} ${first}/*.zip)
  foreach(name IN LISTS zips)
    list(APPEND pairs ${first}/${name} ${tree}/zips/${name})
  endforeach()
endforeach()

set(same "")
set(differ "")
list(LENGTH pairs count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR j "${i} + 1")
  list(GET pairs ${i} first)
  list(GET pairs ${j} second)
  get_filename_component(name ${first} NAME)
  execute_process(COMMAND cmp ${first} ${second} RESULT_VARIABLE status
                  OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(status EQUAL 0)
    string(APPEND same "  ${name}\n")
    continue()
  endif()
  string(APPEND differ "  ${name}: ${out}")
  if(DIFFOSCOPE AND EXISTS ${second})
    execute_process(COMMAND ${DIFFOSCOPE} --no-progress --text - ${first} ${second}
                    OUTPUT_VARIABLE report ERROR_VARIABLE report)
    string(SUBSTRING "${report}" 0 6000 report)
    string(APPEND differ "${report}\n")
  endif()
endforeach()
if(NOT same AND NOT differ)
  message(FATAL_ERROR "nothing to compare in ${FIRST_DEBS}")
endif()
message(STATUS "the same in ${SOURCE_DIR} and ${source}:\n${same}")
if(differ)
  message(FATAL_ERROR "differ:\n${differ}")
endif()
