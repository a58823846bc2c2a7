# Sanitizer builds and the sanitizer pass of the suite.
#
#   -DMORVANT_SANITIZE=address   the library, its tests and test engines with
#                                AddressSanitizer + UndefinedBehaviorSanitizer
#   -DMORVANT_SANITIZE=thread    the same with ThreadSanitizer
#   -DMORVANT_SANITIZER_PASS=ON  (plain build) CTest also configures, builds and
#                                runs an address tree (whole suite) and a thread
#                                tree (the race and reliability tests)
#
# In a sanitizer build every test gets the sanitizer options in its
# environment, and the java launcher of the Java tests gets the sanitizer
# runtime preloaded (the JVM is not instrumented; ASan refuses to start unless
# its runtime is the first library of the process). The native test binaries
# carry the same options compiled in (tests/sanitizers/default_options.cpp),
# so they run the same way outside CTest.
option(MORVANT_SANITIZER_PASS "CTest also builds and runs the suite in ASan/UBSan and TSan trees" OFF)

set(MORVANT_SANITIZER_DIR ${CMAKE_CURRENT_LIST_DIR}/../tests/sanitizers)
get_filename_component(MORVANT_SANITIZER_DIR ${MORVANT_SANITIZER_DIR} ABSOLUTE)

# Options common to both runtimes' environments, also compiled into the
# native test binaries. handle_segv stays at its default: the JVM takes
# SIGSEGV for its own null checks and safepoints, and chains to the handler it
# found; the value 2 breaks that. Leaks are checked, with the JVM's own
# allocation functions suppressed one by one; use_tls=0 because the JVM keeps
# thread-local pointers to memory that it still uses.
set(MORVANT_ASAN_OPTIONS "detect_leaks=1")
set(MORVANT_LSAN_OPTIONS "use_tls=0:suppressions=${MORVANT_SANITIZER_DIR}/lsan.supp:print_suppressions=0")
set(MORVANT_UBSAN_OPTIONS "halt_on_error=1:print_stacktrace=1")
# race:libjvm.so silences the JVM's own synchronisation, which TSan cannot see
# (its atomics are inline assembly); a race with a frame of ours stays reported.
set(MORVANT_TSAN_OPTIONS "suppressions=${MORVANT_SANITIZER_DIR}/tsan.supp:halt_on_error=1:report_signal_unsafe=0:second_deadlock_stack=1")

if(MORVANT_SANITIZE STREQUAL "address")
  set(MORVANT_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer
      -fno-sanitize-recover=undefined)
  set(MORVANT_SANITIZER_RUNTIME_NAME libasan.so)
elseif(MORVANT_SANITIZE STREQUAL "thread")
  set(MORVANT_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
  set(MORVANT_SANITIZER_RUNTIME_NAME libtsan.so)
elseif(NOT MORVANT_SANITIZE STREQUAL "")
  message(FATAL_ERROR "MORVANT_SANITIZE must be empty, 'address' or 'thread', not '${MORVANT_SANITIZE}'")
endif()

if(MORVANT_SANITIZER_FLAGS)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "MORVANT_SANITIZE needs GCC or Clang")
  endif()
  add_compile_options(${MORVANT_SANITIZER_FLAGS})
  add_link_options(${MORVANT_SANITIZER_FLAGS})
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${MORVANT_SANITIZER_RUNTIME_NAME}
                  OUTPUT_VARIABLE MORVANT_SANITIZER_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(MORVANT_SANITIZER_RUNTIME "${MORVANT_SANITIZER_RUNTIME}" REALPATH)
  if(NOT EXISTS "${MORVANT_SANITIZER_RUNTIME}")
    message(FATAL_ERROR "no ${MORVANT_SANITIZER_RUNTIME_NAME} for ${CMAKE_CXX_COMPILER}")
  endif()
  message(STATUS "Sanitizer build (${MORVANT_SANITIZE}): runtime ${MORVANT_SANITIZER_RUNTIME}")
  if(MORVANT_SANITIZER_PASS)
    message(STATUS "MORVANT_SANITIZER_PASS is ignored in a sanitizer build")
  endif()
endif()

# The environment of every test in a sanitizer build.
set(MORVANT_SANITIZER_ENVIRONMENT)
if(MORVANT_SANITIZE STREQUAL "address")
  set(MORVANT_SANITIZER_ENVIRONMENT
    "MORVANT_JAVA_PRELOAD=${MORVANT_SANITIZER_RUNTIME}"
    "ASAN_OPTIONS=${MORVANT_ASAN_OPTIONS}"
    "LSAN_OPTIONS=${MORVANT_LSAN_OPTIONS}"
    "UBSAN_OPTIONS=${MORVANT_UBSAN_OPTIONS}")
elseif(MORVANT_SANITIZE STREQUAL "thread")
  set(MORVANT_SANITIZER_ENVIRONMENT
    "MORVANT_JAVA_PRELOAD=${MORVANT_SANITIZER_RUNTIME}"
    "TSAN_OPTIONS=${MORVANT_TSAN_OPTIONS}")
endif()

# Gives every test defined so far in the current directory the sanitizer
# environment (a test's properties can only be set from its own directory).
function(morvant_sanitizer_environment)
  if(NOT MORVANT_SANITIZE)
    return()
  endif()
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(t IN LISTS tests)
    set_property(TEST ${t} APPEND PROPERTY ENVIRONMENT ${MORVANT_SANITIZER_ENVIRONMENT})
  endforeach()
endfunction()

# Called at the end of tests/CMakeLists.txt with the native test binaries: in
# a sanitizer build they get the compiled-in options and every test the
# environment (subdirectories with tests call morvant_sanitizer_environment
# themselves); in a plain build with MORVANT_SANITIZER_PASS, the pass's tests
# are added.
function(morvant_sanitizer_tests)
  morvant_sanitizer_pass()
  if(NOT MORVANT_SANITIZE)
    return()
  endif()
  foreach(target IN ITEMS ${ARGN})
    if(TARGET ${target})
      target_sources(${target} PRIVATE ${MORVANT_SANITIZER_DIR}/default_options.cpp)
      target_compile_definitions(${target} PRIVATE
        "MORVANT_ASAN_OPTIONS=\"${MORVANT_ASAN_OPTIONS}\""
        "MORVANT_LSAN_OPTIONS=\"${MORVANT_LSAN_OPTIONS}\""
        "MORVANT_UBSAN_OPTIONS=\"${MORVANT_UBSAN_OPTIONS}\""
        "MORVANT_TSAN_OPTIONS=\"${MORVANT_TSAN_OPTIONS}\"")
    endif()
  endforeach()
  morvant_sanitizer_environment()
endfunction()

# ---- The sanitizer pass of a plain build --------------------------------------
# Two more trees under the build directory, configured, built and run by CTest
# fixtures. Left out there: the Windows cross-build and Wine tests (they test
# the cross-compiled DLL, which no host sanitizer instruments), the engine
# adapter's end-to-end playback (libvlc and its plugins are not instrumented,
# and their own leaks and threads are not ours), and the benchmarks (timings
# under a sanitizer mean nothing).
function(morvant_sanitizer_pass)
  if(NOT MORVANT_SANITIZER_PASS OR MORVANT_SANITIZE)
    return()
  endif()
  include(ProcessorCount)
  ProcessorCount(cores)
  if(cores EQUAL 0)
    set(cores 2)
  endif()
  set(driver ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/SanitizerPass.cmake)
  foreach(kind IN ITEMS address thread)
    if(kind STREQUAL "address")
      set(tree ${CMAKE_BINARY_DIR}/asan)
      set(select "")
    else()
      set(tree ${CMAKE_BINARY_DIR}/tsan)
      # The thread pass runs what exercises threads: the races on first use
      # and the reliability tests.
      set(select "^(reliability\\.|native\\..*Race)")
    endif()
    add_test(NAME sanitize.${kind}.build
      COMMAND ${CMAKE_COMMAND} -DSTEP=build -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DTREE=${tree}
              -DKIND=${kind} -DGENERATOR=${CMAKE_GENERATOR} -DBUILD_TYPE=${CMAKE_BUILD_TYPE}
              -DJOBS=${cores} -DWERROR=${MORVANT_WERROR} -P ${driver})
    set_tests_properties(sanitize.${kind}.build PROPERTIES
      FIXTURES_SETUP sanitize.${kind} TIMEOUT 1800)
    add_test(NAME sanitize.${kind}.suite
      COMMAND ${CMAKE_COMMAND} -DSTEP=test -DTREE=${tree} -DJOBS=${cores} "-DSELECT=${select}"
              -P ${driver})
    set_tests_properties(sanitize.${kind}.suite PROPERTIES
      FIXTURES_REQUIRED sanitize.${kind} TIMEOUT 1800)
  endforeach()
endfunction()
