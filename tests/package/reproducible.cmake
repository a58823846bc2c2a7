# The same sources built again in another folder give the same packages, byte for byte: the
# source tree is copied to WORK_DIR/elsewhere/source (no build folder, no .git), built there as
# the first tree was (its build type, warnings and JDK) into a tree outside it, with the same
# SOURCE_DATE_EPOCH, and packed. Every file of FIRST_DEBS (.deb, .ddeb), the jars JARS of
# FIRST_TREE (paths relative to it) and the zips of each Windows side of ZIPS
# (<processor>=<folder>, built with cmake/mingw-<processor>.cmake) are compared with cmp;
# diffoscope (where installed) shows how a file differs.
#   cmake -DSOURCE_DIR=<repo> -DWORK_DIR=<dir> -DEPOCH=<seconds> -DFIRST_DEBS=<dir>
#         -DFIRST_TREE=<dir> -DJARS=<path>;... [-DZIPS=<processor>=<dir>;...] -DBUILD_TYPE=<type>
#         -DWERROR=<bool> -DJAVA_HOME=<jdk> [-DGENERATOR=<g>] [-DJOBS=<n>] [-DDIFFOSCOPE=<path>]
#         -P reproducible.cmake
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
set(ENV{SOURCE_DATE_EPOCH} ${EPOCH})
set(ENV{JAVA_HOME} ${JAVA_HOME})
foreach(var CFLAGS CXXFLAGS LDFLAGS CPPFLAGS)
  unset(ENV{${var}})
endforeach()
set(options -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DMORVANT_TESTS=OFF -DMORVANT_WERROR=${WERROR})

set(linux ${elsewhere}/linux)
step("configure" ${CMAKE_COMMAND} -S ${source} -B ${linux} ${generator} ${options})
step("build" ${CMAKE_COMMAND} --build ${linux} --parallel ${JOBS})
step("cpack -G DEB" cpack --config ${linux}/CPackConfig.cmake -G DEB -B ${elsewhere}/debs)
file(GLOB firsts RELATIVE ${FIRST_DEBS} ${FIRST_DEBS}/*.deb ${FIRST_DEBS}/*.ddeb)
set(pairs)
foreach(name IN LISTS firsts)
  list(APPEND pairs ${FIRST_DEBS}/${name} ${elsewhere}/debs/${name})
endforeach()
foreach(jar IN LISTS JARS)
  list(APPEND pairs ${FIRST_TREE}/${jar} ${linux}/${jar})
endforeach()

# Each Windows side: <processor>=<folder of its first zips>, built with its toolchain file; its
# zip carries the jar with every platform of the tree built here, as the first zips carry the
# first tree's.
foreach(side IN LISTS ZIPS)
  string(REGEX REPLACE "=.*" "" processor "${side}")
  string(REGEX REPLACE "^[^=]*=" "" first "${side}")
  set(tree ${elsewhere}/windows-${processor})
  step("configure ${processor}" ${CMAKE_COMMAND} -S ${source} -B ${tree} ${generator} ${options}
       -DCMAKE_TOOLCHAIN_FILE=${source}/cmake/mingw-${processor}.cmake -DMORVANT_ADAPTER=OFF
       -DMORVANT_ZIP_JAR=${linux}/morvant-all-platforms.jar)
  step("build ${processor}" ${CMAKE_COMMAND} --build ${tree} --target morvant --parallel ${JOBS})
  step("cpack -G ZIP" cpack --config ${tree}/CPackConfig.cmake -G ZIP -B ${tree}/zips)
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
