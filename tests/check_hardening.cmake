# Fails when a library or program lacks the hardening that the build gives it: runs
# hardening-check (devscripts) on each ELF file of FILES and, recursively, of DIR, and fails when
# it exits non-zero for one. Control-flow protection is not checked: the C runtime's start files
# carry no control-flow property, so it reads "no" for every program linked with them. The
# position-independent-executable line already counts only for programs. It also fails on an
# executable stack, which hardening-check does not look at: a GNU_STACK program header with the
# execute flag, or none (the loader then gives the whole process an executable stack on most
# processors), read by READELF (default: readelf, which reads every processor's files).
# Usage: cmake [-DFILES=<path>;...] [-DDIR=<dir>] -DHARDENING_CHECK=<path> [-DREADELF=<path>]
#              -P check_hardening.cmake
cmake_minimum_required(VERSION 3.20)

if(NOT READELF)
  find_program(READELF readelf REQUIRED)
endif()

set(candidates ${FILES})
if(DIR)
  file(GLOB_RECURSE found LIST_DIRECTORIES false ${DIR}/*)
  list(APPEND candidates ${found})
endif()
set(elves)
foreach(file IN LISTS candidates)
  if(NOT IS_SYMLINK ${file})
    file(READ ${file} magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
      list(APPEND elves ${file})
    endif()
  endif()
endforeach()
if(NOT elves)
  message(FATAL_ERROR "no ELF file in ${FILES} ${DIR}")
endif()
set(failures "")
foreach(elf IN LISTS elves)
  execute_process(COMMAND ${READELF} -lW ${elf} RESULT_VARIABLE status OUTPUT_VARIABLE headers
                  ERROR_VARIABLE headers)
  if(NOT status EQUAL 0)
    string(APPEND failures "${elf}: readelf failed: ${headers}\n")
  elseif(NOT headers MATCHES "GNU_STACK[^\n]* RW +0x")
    string(REGEX MATCH "GNU_STACK[^\n]*" stack "${headers}")
    if(NOT stack)
      set(stack "no GNU_STACK header")
    endif()
    string(APPEND failures "${elf}: executable stack (${stack})\n")
  endif()
  execute_process(COMMAND ${HARDENING_CHECK} --nocfprotection --verbose ${elf}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  message(STATUS "${out}")
  if(NOT status EQUAL 0)
    string(APPEND failures "${elf}\n")
  endif()
endforeach()
if(failures)
  # Printed as it stands (an error's text is wrapped at its width, a long path's line too), for
  # whoever reads the log and for a test that looks for one line of it.
  message(STATUS "not hardened:\n${failures}")
  message(FATAL_ERROR "not hardened (above)")
endif()
