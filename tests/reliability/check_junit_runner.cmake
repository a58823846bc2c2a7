# The JUnit runner fails a run on every line that CheckJNI prints for a JNI
# misuse, and on a newer JDK's restricted-method warning, even when the JVM exits 0, and passes a clean run's status through.
#   cmake -DRUNNER=run_junit.sh -P check_junit_runner.cmake
# The stand-in for java is a shell: no sanitizer runtime goes into it.
unset(ENV{MORVANT_JAVA_PRELOAD})
set(cases
  "WARNING in native method: JNI call made without checking exceptions when required to|0|fail"
  "FATAL ERROR in native method: Bad global or local ref passed to JNI|0|fail"
  "WARNING: JNI local refs: 33, exceeds capacity: 32|0|fail"
  "WARNING: A restricted method in java.lang.System has been called|0|fail"
  "[  12 tests successful      ]|0|0"
  "[   1 tests failed          ]|1|1")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 line)
  list(GET parts 1 exit_code)
  list(GET parts 2 expected)
  # The line as the JVM prints it, amid other output, on stdout or stderr.
  foreach(stream IN ITEMS 1 2)
    execute_process(
      COMMAND ${RUNNER} sh -c "echo before; echo \"$1\" >&${stream}; echo after; exit ${exit_code}" sh "${line}"
      RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(expected STREQUAL "fail")
      if(status EQUAL 0)
        message(FATAL_ERROR "runner passed a run that printed '${line}' on fd ${stream}")
      endif()
    elseif(NOT status EQUAL expected)
      message(FATAL_ERROR "runner gave ${status}, not ${expected}, for '${line}' on fd ${stream}")
    endif()
    string(FIND "${out}" "${line}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "runner did not show the run's output: ${out}")
    endif()
  endforeach()
endforeach()
