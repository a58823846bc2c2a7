# Installs the build tree into a fresh prefix, configures and builds the
# consumer project against the installed package, and runs its Java main under
# -Xcheck:jni. Fails on any step's failure and on any JNI warning.
#
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DJAVA_HOME=...
#         -DJAVA=... -DC_COMPILER=... [-DCONFIG=...] -P run_consumer.cmake
foreach(var BUILD_DIR SOURCE_DIR WORK_DIR JAVA_HOME JAVA C_COMPILER)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_consumer: ${var} is not set")
  endif()
endforeach()
set(ENV{JAVA_HOME} ${JAVA_HOME})

function(step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "run_consumer: ${what} failed (${status}):\n${out}")
  endif()
  set(step_output "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
set(build ${WORK_DIR}/build)
set(config_args)
if(CONFIG)
  set(config_args --config ${CONFIG})
endif()

step("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} ${config_args})
step("configure" ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build}
     -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_C_COMPILER=${C_COMPILER}
     -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJAVA_HOME=${JAVA_HOME} -DMORVANT_WERROR=${WERROR})
step("build" ${CMAKE_COMMAND} --build ${build})

find_file(library NAMES libconsumer.so PATHS ${build} NO_DEFAULT_PATH REQUIRED)
find_file(jar NAMES consumer.jar PATHS ${build} NO_DEFAULT_PATH REQUIRED)
file(GLOB installed_library ${prefix}/lib*/libmorvant.so)
step("run" ${JAVA} -Xcheck:jni -cp ${jar} org.tessaline.morvant.consumer.Main
     ${library} ${installed_library})
message(STATUS "${step_output}")
if(step_output MATCHES "WARNING in native method|FATAL ERROR in native method|WARNING: JNI local refs")
  message(FATAL_ERROR "run_consumer: JNI warnings above")
endif()
if(NOT step_output MATCHES "consumer: ok")
  message(FATAL_ERROR "run_consumer: the consumer did not report success")
endif()
