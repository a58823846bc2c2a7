# What makes the same commit build alike in any folder (packaging/README.md, "Verifying a build"):
# - One date, SOURCE_DATE_EPOCH: the environment's when it is set, else the time of the source
#   tree's last commit; none outside a git checkout. It is put into this process's environment
#   (string(TIMESTAMP) honours it), handed to CPack (cmake/Packaging.cmake) and to the commands
#   that date what they write: jar (every entry, through jar_dated.sh.in) and help2man.
# - Build paths mapped out of the objects and their debug information: the source and the
#   build tree both become ".", so gdb run from the source tree's root finds every source.
# - MinGW's linker writes no time into the PE header and takes no base from the DLL's path;
#   binutils' strip, which writes the time there, runs dated (CPack, morvant_stripped).
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
                    OUTPUT_VARIABLE _morvant_epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE _morvant_status ERROR_QUIET)
    if(_morvant_status EQUAL 0 AND _morvant_epoch MATCHES "^[0-9]+$")
      set(ENV{SOURCE_DATE_EPOCH} ${_morvant_epoch})
    endif()
    unset(_morvant_epoch)
    unset(_morvant_status)
  endif()
endif()
set(MORVANT_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
# The prefix of a build command that dates what it writes, and a file rewritten when the date
# changes, on which what is dated depends: a new commit dates it again.
set(MORVANT_DATED_COMMAND)
if(MORVANT_SOURCE_DATE_EPOCH)
  set(MORVANT_DATED_COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${MORVANT_SOURCE_DATE_EPOCH})
endif()
set(MORVANT_DATE_STAMP ${PROJECT_BINARY_DIR}/source-date-epoch)
file(CONFIGURE OUTPUT ${MORVANT_DATE_STAMP} CONTENT "${MORVANT_SOURCE_DATE_EPOCH}\n")

# morvant_dated_jar(<target>): the jar of an add_jar target made again when the date changes.
function(morvant_dated_jar target)
  get_target_property(jar ${target} JAR_FILE)
  add_custom_command(OUTPUT ${jar} APPEND DEPENDS ${MORVANT_DATE_STAMP})
endfunction()

add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
                    -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
# MinGW's linker would date the PE header and derive the DLL's preferred base from a hash of the
# path it writes; the default base is no worse, since the loader moves the DLL anyway
# (DYNAMIC_BASE).
if(WIN32)
  add_link_options(LINKER:--no-insert-timestamp LINKER:--disable-auto-image-base)
endif()

# add_jar runs "${Java_JAR_EXECUTABLE} -cf[e][m] ...", a form that takes no --date: the
# wrapper passes the same arguments as jar's long options, with the date.
if(MORVANT_SOURCE_DATE_EPOCH AND Java_JAR_EXECUTABLE)
  string(TIMESTAMP MORVANT_JAR_DATE "%Y-%m-%dT%H:%M:%SZ" UTC)
  set(MORVANT_JAR ${Java_JAR_EXECUTABLE})
  configure_file(${CMAKE_CURRENT_LIST_DIR}/jar_dated.sh.in ${PROJECT_BINARY_DIR}/jar-dated
                 @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                 GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(Java_JAR_EXECUTABLE ${PROJECT_BINARY_DIR}/jar-dated)
endif()
