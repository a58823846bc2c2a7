# morvant_add_junit_test(NAME name [TAGS tag...] [EXCLUDE_TAGS tag...]
#                        [ENCODING value|UNSET] [JVM_ARGS arg...] [CLASSPATH path...]
#                        [SELECT launcher-selector...])
#
# One CTest test: a fresh JVM under -Xcheck:jni running the JUnit console
# launcher on the test jar (every test class in it unless SELECT says
# otherwise), failing on any JNI warning. ENCODING sets "sun.jnu.encoding"
# before the library's first conversion (UNSET clears it). The JVM gets the
# paths of the built libraries as system properties:
#   morvant.library, morvant.testsupport.library,
#   morvant.engine.recording, morvant.engine.noindex, morvant.engine.alt
find_file(MORVANT_JUNIT_CONSOLE junit-platform-console-standalone.jar PATHS /usr/share/java
          REQUIRED)

function(morvant_add_junit_test)
  cmake_parse_arguments(T "" "NAME;ENCODING" "TAGS;EXCLUDE_TAGS;JVM_ARGS;CLASSPATH;SELECT" ${ARGN})
  get_target_property(test_jar morvant_java_tests JAR_FILE)
  get_target_property(lib_jar morvant_java JAR_FILE)
  set(classpath ${test_jar} ${lib_jar} ${T_CLASSPATH})
  string(REPLACE ";" ":" classpath "${classpath}")
  set(jvm_args -Xcheck:jni
    -Dmorvant.library=$<TARGET_FILE:morvant>
    -Dmorvant.testsupport.library=$<TARGET_FILE:morvant_testsupport>
    -Dmorvant.engine.recording=$<TARGET_FILE:recengine>
    -Dmorvant.engine.noindex=$<TARGET_FILE:recengine_noindex>
    -Dmorvant.engine.alt=$<TARGET_FILE:recengine_alt>
    ${T_JVM_ARGS})
  if(DEFINED T_ENCODING)
    list(APPEND jvm_args -Dmorvant.test.jnu.encoding=${T_ENCODING})
  endif()
  set(selectors ${T_SELECT})
  if(NOT selectors)
    set(selectors --scan-class-path ${test_jar})
  endif()
  set(filters)
  foreach(tag IN LISTS T_TAGS)
    list(APPEND filters --include-tag ${tag})
  endforeach()
  foreach(tag IN LISTS T_EXCLUDE_TAGS)
    list(APPEND filters --exclude-tag ${tag})
  endforeach()
  add_test(NAME ${T_NAME}
    COMMAND ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/java/run_junit.sh
            ${Java_JAVA_EXECUTABLE} ${jvm_args} -jar ${MORVANT_JUNIT_CONSOLE}
            --disable-banner --details=tree --fail-if-no-tests
            --class-path ${classpath} ${selectors} ${filters})
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT 300)
endfunction()
