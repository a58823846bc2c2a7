# Builds the consumer project against an installed tree twice, through the CMake
# package and through pkg-config alone, and runs each consumer library's Java
# main under -Xcheck:jni. Fails on any step's failure and on any JNI warning.
#
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... [-DJAVA_HOME=...] -DJAVA=... -DC_COMPILER=...
#         (-DBUILD_DIR=... [-DCONFIG=...] | -DPREFIX=... -DLIBRARY_DIR=...)
#         [-DPC_PREFIX=...] [-DPC_JAVA_HOME=...] [-DWERROR=ON] -P run_consumer.cmake
#
# With BUILD_DIR, the build tree is first installed into a fresh prefix; with
# PREFIX, the tree already there is used (a package unpacked into a scratch
# root), LIBRARY_DIR being the directory that holds its libmorvant.so.
# PC_PREFIX and PC_JAVA_HOME replace the pkg-config file's prefix and java_home, as
# its user would with --define-variable. Without JAVA_HOME the consumer builds with JAVA_HOME
# unset, as on a machine where nobody sets it.
foreach(var SOURCE_DIR WORK_DIR JAVA C_COMPILER)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_consumer: ${var} is not set")
  endif()
endforeach()
set(java_home)
if(JAVA_HOME)
  set(ENV{JAVA_HOME} ${JAVA_HOME})
  set(java_home -DJAVA_HOME=${JAVA_HOME})
else()
  unset(ENV{JAVA_HOME})
endif()

include(${CMAKE_CURRENT_LIST_DIR}/../step.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
set(build ${WORK_DIR}/build)
if(BUILD_DIR)
  set(PREFIX ${WORK_DIR}/prefix)
  set(config_args)
  if(CONFIG)
    set(config_args --config ${CONFIG})
  endif()
  step("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} ${config_args})
  file(GLOB library ${PREFIX}/lib*/libmorvant.so)
  get_filename_component(LIBRARY_DIR "${library}" DIRECTORY)
endif()
set(library ${LIBRARY_DIR}/libmorvant.so)
if(NOT EXISTS ${library})
  message(FATAL_ERROR "run_consumer: no ${library}")
endif()

# Through the CMake package.
step("configure" ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build}
     -DCMAKE_PREFIX_PATH=${PREFIX} -DCMAKE_C_COMPILER=${C_COMPILER}
     -DCMAKE_BUILD_TYPE=RelWithDebInfo ${java_home} -DMORVANT_WERROR=${WERROR})
step("build" ${CMAKE_COMMAND} --build ${build})
find_file(cmake_consumer NAMES libconsumer.so PATHS ${build} NO_DEFAULT_PATH REQUIRED)
find_file(jar NAMES consumer.jar PATHS ${build} NO_DEFAULT_PATH REQUIRED)

# Through pkg-config alone, as a Makefile would: cc $(pkg-config --cflags --libs morvant).
file(GLOB pc_file ${PREFIX}/lib*/pkgconfig/morvant.pc ${PREFIX}/lib*/*/pkgconfig/morvant.pc)
if(NOT pc_file)
  message(FATAL_ERROR "run_consumer: no morvant.pc under ${PREFIX}")
endif()
get_filename_component(pc_dir "${pc_file}" DIRECTORY)
set(ENV{PKG_CONFIG_PATH} ${pc_dir})
set(pc_args)
if(PC_PREFIX)
  list(APPEND pc_args --define-variable=prefix=${PC_PREFIX})
endif()
if(PC_JAVA_HOME)
  list(APPEND pc_args --define-variable=java_home=${PC_JAVA_HOME})
endif()
step("pkg-config" pkg-config ${pc_args} --cflags --libs morvant)
separate_arguments(pc_flags UNIX_COMMAND "${step_output}")
set(pc_consumer ${WORK_DIR}/pkg-config/libconsumer.so)
file(MAKE_DIRECTORY ${WORK_DIR}/pkg-config)
set(warnings -Wall -Wextra)
if(WERROR)
  list(APPEND warnings -Werror)
endif()
step("pkg-config build" ${C_COMPILER} -shared -fPIC ${warnings} -o ${pc_consumer}
     ${SOURCE_DIR}/consumer.c ${pc_flags} -ldl)

# The Java main loads libmorvant through System.loadLibrary from LIBRARY_DIR,
# then the consumer library, whose JNU_ calls must reach that libmorvant.
foreach(consumer IN ITEMS ${cmake_consumer} ${pc_consumer})
  step("run ${consumer}" ${JAVA} -Xcheck:jni -Djava.library.path=${LIBRARY_DIR} -cp ${jar}
       org.tessaline.morvant.consumer.Main ${consumer} ${library})
  message(STATUS "${step_output}")
  if(step_output MATCHES "WARNING in native method|FATAL ERROR in native method|WARNING: JNI local refs")
    message(FATAL_ERROR "run_consumer: JNI warnings above")
  endif()
  if(NOT step_output MATCHES "consumer: ok")
    message(FATAL_ERROR "run_consumer: the consumer did not report success")
  endif()
endforeach()
