# GoogleTest for a cross-built tree, compiled from the sources that Debian's
# libgtest-dev ships (its libraries are the build host's). Defines GTest::gtest.
set(MORVANT_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest sources for cross-built trees (Debian: libgtest-dev)")
if(NOT EXISTS ${MORVANT_GTEST_SOURCE_DIR}/googletest/CMakeLists.txt)
  message(FATAL_ERROR "no GoogleTest sources in ${MORVANT_GTEST_SOURCE_DIR}: "
                      "install libgtest-dev or set MORVANT_GTEST_SOURCE_DIR")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${MORVANT_GTEST_SOURCE_DIR}/googletest ${CMAKE_BINARY_DIR}/googletest
                 EXCLUDE_FROM_ALL)
# Not our code: its warnings are not ours to fail on.
target_compile_options(gtest PRIVATE -w)
if(NOT TARGET GTest::gtest)  # GoogleTest 1.12 and later define it themselves
  add_library(GTest::gtest ALIAS gtest)
endif()
