# The soak run (not a timed benchmark): resident memory before and after a
# million calls of each kind, in the encoding mode given (bench/README.md).
add_library(morvant_soak_engine SHARED ${CMAKE_CURRENT_LIST_DIR}/soak_engine.c)
add_executable(morvant_soak ${CMAKE_CURRENT_LIST_DIR}/soak.cpp)
add_dependencies(morvant_soak morvant_java morvant_soak_engine)
# The natives' declarations come from the header generated from the Java class.
target_link_libraries(morvant_soak PRIVATE morvant morvant_jni_headers ${JAVA_JVM_LIBRARY})
target_include_directories(morvant_soak PRIVATE ${JNI_INCLUDE_DIRS}
                           ${PROJECT_SOURCE_DIR}/tests/native)
get_target_property(MORVANT_SOAK_JAR morvant_java JAR_FILE)
target_compile_definitions(morvant_soak PRIVATE
  MORVANT_SOAK_CLASSPATH="${MORVANT_SOAK_JAR}"
  MORVANT_SOAK_ENGINE="$<TARGET_FILE:morvant_soak_engine>")
get_filename_component(MORVANT_SOAK_JVM_DIR ${JAVA_JVM_LIBRARY} DIRECTORY)
set_target_properties(morvant_soak PROPERTIES BUILD_RPATH "${MORVANT_SOAK_JVM_DIR}")
