# Driver of a target tree (cmake -P), run by CTest; see CMakeLists.txt here.
#   STEP=build: configure and build TREE for the target (TOOLCHAIN, ROOT, JDK,
#               LAUNCHER and JVM_OPTIONS with "|" between their words,
#               HOST_JAVA_BIN, WERROR)
#   STEP=test:  run the tree's suite (only the tests matching SELECT and not
#               EXCLUDE, where set)
# JOBS: the parallel jobs, unless the environment's JOBS says otherwise. TMPFS: a folder on a
# tmpfs for the tests' temporary files (java.io.tmpdir, TMPDIR).
cmake_minimum_required(VERSION 3.20)

if(NOT "$ENV{JOBS}" STREQUAL "")
  set(JOBS $ENV{JOBS})
endif()

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status})")
  endif()
endfunction()

if(STEP STREQUAL "build")
  # jni.h and libjvm.so are the target JDK's (found through JAVA_HOME); javac
  # and jar the host's. Flags meant for the host compiler are not the cross
  # compiler's.
  set(ENV{JAVA_HOME} ${JDK})
  foreach(var CFLAGS CXXFLAGS LDFLAGS CPPFLAGS)
    unset(ENV{${var}})
  endforeach()
  # The lists reach the tree through an initial cache.
  string(REPLACE "|" ";" launcher "${LAUNCHER}")
  string(REPLACE "|" ";" jvm_options "${JVM_OPTIONS}")
  if(TMPFS)
    list(APPEND jvm_options -Djava.io.tmpdir=${TMPFS}/tmp)
  endif()
  file(MAKE_DIRECTORY ${TREE})
  file(WRITE ${TREE}/target-cache.cmake
       "set(MORVANT_TARGET_LAUNCHER [==[${launcher}]==] CACHE STRING \"\" FORCE)\n"
       "set(MORVANT_TARGET_JVM_OPTIONS [==[${jvm_options}]==] CACHE STRING \"\" FORCE)\n")
  run("configuring ${TREE}"
    ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${TREE} -G ${GENERATOR} -C ${TREE}/target-cache.cmake
    -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
    -DMORVANT_TARGET_ROOT=${ROOT} -DMORVANT_TARGET_JDK=${JDK}
    # The server VM, which the target's java starts by default.
    -DJAVA_JVM_LIBRARY=${JDK}/lib/server/libjvm.so
    -DJava_JAVA_EXECUTABLE=${HOST_JAVA_BIN}/java -DJava_JAVAC_EXECUTABLE=${HOST_JAVA_BIN}/javac
    -DJava_JAR_EXECUTABLE=${HOST_JAVA_BIN}/jar
    -DMORVANT_WERROR=${WERROR} -DMORVANT_SANITIZER_PASS=OFF -DMORVANT_WINDOWS_TESTS=OFF -DMORVANT_ADAPTER=OFF
    -DMORVANT_BENCH=OFF)
  run("building ${TREE}" ${CMAKE_COMMAND} --build ${TREE} -j ${JOBS})
elseif(STEP STREQUAL "test")
  set(filter)
  if(SELECT)
    list(APPEND filter -R "${SELECT}")
  endif()
  if(EXCLUDE)
    list(APPEND filter -E "${EXCLUDE}")
  endif()
  if(TMPFS)
    # A fresh folder for each run.
    file(REMOVE_RECURSE ${TMPFS})
    file(MAKE_DIRECTORY ${TMPFS}/tmp)
    set(ENV{TMPDIR} ${TMPFS}/tmp)
  endif()
  execute_process(
    COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${TREE} -j ${JOBS} --output-on-failure ${filter}
    RESULT_VARIABLE status)
  if(TMPFS)
    file(REMOVE_RECURSE ${TMPFS})  # memory, not disk
  endif()
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the suite in ${TREE} failed (${status})")
  endif()
else()
  message(FATAL_ERROR "STEP must be build or test")
endif()
