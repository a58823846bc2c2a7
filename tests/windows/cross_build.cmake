# Cross-builds morvant.dll (and its stripped copy, as a jar carries it) and the
# Windows test programs into BUILD_DIR/bin with the MinGW-w64 toolchain file
# TOOLCHAIN,
#   cmake -DSOURCE_DIR=<repo> -DBUILD_DIR=<dir> -DTOOLCHAIN=<file> [-DGENERATOR=<g>]
#         [-DWERROR=ON] [-DJAVA_HOME=<jdk>] -P cross_build.cmake
# and installs the DLL into BUILD_DIR/prefix, against which it builds the
# consumer project (tests/windows/consumer).
set(toolchain ${TOOLCHAIN})
set(bin ${BUILD_DIR}/bin)
set(generator)
if(GENERATOR)
  set(generator -G ${GENERATOR})
endif()

# Flags meant for the host compiler are not the cross compiler's.
foreach(var CFLAGS CXXFLAGS LDFLAGS CPPFLAGS)
  unset(ENV{${var}})
endforeach()

cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
if(NOT "$ENV{JOBS}" STREQUAL "")
  set(jobs $ENV{JOBS})
endif()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " line "${ARGN}")
    message(FATAL_ERROR "failed (${rc}): ${line}")
  endif()
endfunction()

run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BUILD_DIR}/morvant ${generator}
    -DCMAKE_TOOLCHAIN_FILE=${toolchain} -DCMAKE_BUILD_TYPE=RelWithDebInfo
    -DMORVANT_TESTS=OFF -DMORVANT_ADAPTER=OFF -DMORVANT_WERROR=${WERROR}
    -DCMAKE_RUNTIME_OUTPUT_DIRECTORY=${bin})
run(${CMAKE_COMMAND} --build ${BUILD_DIR}/morvant --target morvant morvant_stripped --parallel ${jobs})
if(NOT EXISTS ${bin}/morvant.dll)
  message(FATAL_ERROR "the build made no ${bin}/morvant.dll")
endif()

run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/windows/abi -B ${BUILD_DIR}/abi ${generator}
    -DCMAKE_TOOLCHAIN_FILE=${toolchain} -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANT_WERROR=${WERROR}
    -DCMAKE_RUNTIME_OUTPUT_DIRECTORY=${bin})
run(${CMAKE_COMMAND} --build ${BUILD_DIR}/abi --parallel ${jobs})

# The char-map path test: the library's char-map sources with its build type.
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/char_maps -B ${BUILD_DIR}/char_maps ${generator}
    -DCMAKE_TOOLCHAIN_FILE=${toolchain} -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANT_WERROR=${WERROR}
    -DCMAKE_RUNTIME_OUTPUT_DIRECTORY=${bin})
run(${CMAKE_COMMAND} --build ${BUILD_DIR}/char_maps --parallel ${jobs})

# The installed tree, and a project of its own built against it as a Windows
# user of the package would: find_package(morvant) from the prefix, jni.h
# from the JDK that JAVA_HOME names (the build host's: the header is the same
# for every platform).
set(prefix ${BUILD_DIR}/prefix)
file(REMOVE_RECURSE ${prefix})
run(${CMAKE_COMMAND} --install ${BUILD_DIR}/morvant --prefix ${prefix})
if(JAVA_HOME)
  set(ENV{JAVA_HOME} ${JAVA_HOME})
endif()
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/windows/consumer -B ${BUILD_DIR}/consumer ${generator}
    -DCMAKE_TOOLCHAIN_FILE=${toolchain} -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANT_WERROR=${WERROR}
    -Dmorvant_DIR=${prefix}/lib/cmake/morvant -DCMAKE_RUNTIME_OUTPUT_DIRECTORY=${bin})
run(${CMAKE_COMMAND} --build ${BUILD_DIR}/consumer --parallel ${jobs})
