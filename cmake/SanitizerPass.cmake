# Driver of the sanitizer pass (cmake -P), run by CTest in a plain build.
#   STEP=build: configure and build the tree TREE with MORVANT_SANITIZE=KIND
#   STEP=test:  run the tree's suite (only the tests matching SELECT, if set)
# JOBS: the parallel jobs, unless the environment's JOBS says otherwise.
cmake_minimum_required(VERSION 3.20)

if(NOT "$ENV{JOBS}" STREQUAL "")
  set(JOBS $ENV{JOBS})
endif()

if(STEP STREQUAL "build")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${TREE} -G ${GENERATOR}
            -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DMORVANT_SANITIZE=${KIND}
            -DMORVANT_SANITIZER_PASS=OFF -DMORVANT_WINDOWS_TESTS=OFF
            -DMORVANT_ADAPTER=OFF -DMORVANT_BENCH=OFF -DMORVANT_WERROR=${WERROR}
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "configuring the ${KIND} tree failed")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${TREE} -j ${JOBS} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "building the ${KIND} tree failed")
  endif()
elseif(STEP STREQUAL "test")
  set(filter)
  if(SELECT)
    set(filter -R "${SELECT}")
  endif()
  execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${TREE} -j ${JOBS}
                          --output-on-failure ${filter}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the suite failed in ${TREE}")
  endif()
else()
  message(FATAL_ERROR "STEP must be build or test")
endif()
