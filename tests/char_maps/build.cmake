# Configures and builds the path-test program for a cross target (cmake -P):
#   -DSOURCE_DIR=<repo> -DBUILD_DIR=<dir> -DTOOLCHAIN=<file> -DBUILD_TYPE=<type>
#   [-DJNI_INCLUDE=<dir>] [-DGENERATOR=<g>] [-DWERROR=ON]
set(generator)
if(GENERATOR)
  set(generator -G ${GENERATOR})
endif()
# Flags meant for the host compiler are not the cross compiler's.
foreach(var CFLAGS CXXFLAGS LDFLAGS CPPFLAGS)
  unset(ENV{${var}})
endforeach()
foreach(step configure build)
  if(step STREQUAL "configure")
    set(command ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/char_maps -B ${BUILD_DIR} ${generator}
        -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
        -DMORVANT_JNI_INCLUDE=${JNI_INCLUDE} -DMORVANT_WERROR=${WERROR})
  else()
    set(command ${CMAKE_COMMAND} --build ${BUILD_DIR})
  endif()
  execute_process(COMMAND ${command} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${step} of ${BUILD_DIR} failed (${status})")
  endif()
endforeach()
