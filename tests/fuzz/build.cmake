# Configures and builds the fuzz targets with clang (cmake -P; CXX names it).
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${TREE} -G ${GENERATOR}
                        -DJNI_INCLUDE=${JNI_INCLUDE} -DMORVANT_WERROR=${WERROR}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "configuring the fuzz targets failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${TREE} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "building the fuzz targets failed")
endif()
# The scratch corpus directories of the short runs.
file(MAKE_DIRECTORY ${TREE}/work/char_maps)
