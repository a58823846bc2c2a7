# The Debian packages of a build tree, tested without installing them on the host:
#   cmake -DMODE=<mode> -DWORK_DIR=<dir> ... -P debian.cmake
# MODE build     cpack -G DEB on BUILD_DIR into WORK_DIR, each package unpacked by dpkg -x
#                into WORK_DIR/root
# MODE contents  each package's name, version, architecture, dependencies and file list
#                (CONTENTS, with TRIPLET, VERSION and CONFIG put in; MANUAL: the player's
#                manual page is expected); the pkg-config file's
#                directories and version
# MODE upgrade   against the older packages (OLD: their file lists), upgrade.cmake: Replaces
#                and Breaks where a file moved to another package; a package of each older
#                name that brings in the files' new packages; a transitional package's upgrade
#                in a scratch dpkg database
# MODE lintian   lintian reports no error and no missing hardening on any package or debug
#                package
# MODE player    the unpacked morvant-play runs: --version, then the tone, headless
# MODE path      DIR is on the default java.library.path of JAVA
# MODE manual    the unpacked manual page of morvant-play: its sections; the options and exit
#                statuses of its --help; JAVA_HOME and each system property that the player's
#                sources (PLAYER_DIR) read; files that the packages hold; examples with its
#                options
cmake_minimum_required(VERSION 3.20)

include(${CMAKE_CURRENT_LIST_DIR}/../step.cmake)

set(root ${WORK_DIR}/root)
file(GLOB debs ${WORK_DIR}/*.deb)

# read_lists(<file>): the packages of a list of package files (sections [name] or [name all],
# one file a line, @triplet@, @version@, @config@, @manual@ and @window@ as in debian_contents.txt) into
# packages, expected_<name> and arch_<name> (host_arch or all).
macro(read_lists list_file)
  file(STRINGS ${list_file} lines)
  set(packages)
  foreach(line IN LISTS lines)
    string(REPLACE "@triplet@" "${TRIPLET}" line "${line}")
    string(REPLACE "@version@" "${VERSION}" line "${line}")
    string(REPLACE "@config@" "${CONFIG}" line "${line}")
    if(line MATCHES "^#" OR (line MATCHES "^@manual@" AND NOT MANUAL)
       OR (line MATCHES "^@window@" AND NOT WINDOW))
      continue()
    endif()
    string(REGEX REPLACE "^@(manual|window)@" "" line "${line}")
    if(line MATCHES "^\\[([^] ]+)( all)?\\]$")
      set(package ${CMAKE_MATCH_1})
      list(APPEND packages ${package})
      set(expected_${package})
      set(arch_${package} ${host_arch})
      if(CMAKE_MATCH_2)
        set(arch_${package} all)
      endif()
    else()
      list(APPEND expected_${package} "${line}")
    endif()
  endforeach()
endmacro()

# deb_field(<deb> <field> <var>): one field of a package's control file.
function(deb_field deb field var)
  step("dpkg-deb -f" dpkg-deb -f ${deb} ${field})
  string(STRIP "${step_output}" value)
  set(${var} "${value}" PARENT_SCOPE)
endfunction()

# deb_files(<deb> <var>): the files and links of a package (path [-> target]), sorted.
function(deb_files deb var)
  step("dpkg-deb -c" dpkg-deb -c ${deb})
  string(REPLACE "\n" ";" entries "${step_output}")
  set(files)
  foreach(entry IN LISTS entries)
    # mode owner size date time ./path [-> target]; directories left out
    if(entry MATCHES "^[^d][^ ]* +[^ ]+ +[0-9]+ +[^ ]+ +[^ ]+ +\\./(.*)$")
      list(APPEND files "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  list(SORT files)
  set(${var} "${files}" PARENT_SCOPE)
endfunction()

if(MODE STREQUAL "contents" OR MODE STREQUAL "upgrade")
  step("dpkg --print-architecture" dpkg --print-architecture)
  string(STRIP "${step_output}" host_arch)
endif()

if(MODE STREQUAL "build")
  file(REMOVE_RECURSE ${WORK_DIR})
  step("cpack" cpack --config ${BUILD_DIR}/CPackConfig.cmake -G DEB -B ${WORK_DIR})
  file(GLOB debs ${WORK_DIR}/*.deb)
  foreach(deb IN LISTS debs)
    step("dpkg -x ${deb}" dpkg -x ${deb} ${root})
  endforeach()

elseif(MODE STREQUAL "contents")
  read_lists(${CONTENTS})
  set(failures "")
  foreach(package IN LISTS packages)
    set(deb ${WORK_DIR}/${package}_${VERSION}_${arch_${package}}.deb)
    if(NOT EXISTS ${deb})
      string(APPEND failures "no ${deb}\n")
      continue()
    endif()
    list(REMOVE_ITEM debs ${deb})
    foreach(field IN ITEMS Package Version Architecture)
      deb_field(${deb} ${field} value)
      set(want ${package})
      if(field STREQUAL "Version")
        set(want ${VERSION})
      elseif(field STREQUAL "Architecture")
        set(want ${arch_${package}})
      endif()
      if(NOT value STREQUAL want)
        string(APPEND failures "${package}: ${field} is '${value}', not '${want}'\n")
      endif()
    endforeach()
    # The packages' own dependencies on each other, and the engine's on libvlc.
    deb_field(${deb} Depends depends)
    set(needs_libmorvant-java "libmorvant-jni (>= ${VERSION})")
    set(needs_libmorvant "libmorvant-jni (>= ${VERSION})" "libmorvant-java (>= ${VERSION})")
    set(needs_libmorvant-dev "libmorvant-jni (= ${VERSION})")
    set(needs_libmorvant-engine-vlc "libvlc5 (" "vlc-plugin-base")
    set(needs_morvant-player "libmorvant-jni (= ${VERSION})" "libmorvant-java (= ${VERSION})"
        "libmorvant-engine-vlc (= ${VERSION})")
    foreach(need IN LISTS needs_${package})
      string(FIND "${depends}" "${need}" at)
      if(at EQUAL -1)
        string(APPEND failures "${package}: Depends lacks '${need}': ${depends}\n")
      endif()
    endforeach()
    deb_files(${deb} files)
    list(SORT expected_${package})
    if(NOT files STREQUAL expected_${package})
      string(REPLACE ";" "\n  " got "${files}")
      string(REPLACE ";" "\n  " want "${expected_${package}}")
      string(APPEND failures "${package}: files\n  ${got}\nexpected\n  ${want}\n")
    endif()
  endforeach()
  foreach(deb IN LISTS debs)
    string(APPEND failures "a package not expected: ${deb}\n")
  endforeach()
  # The pkg-config file names the places where the packages put the files, and the version.
  set(ENV{PKG_CONFIG_PATH} ${root}/usr/lib/${TRIPLET}/pkgconfig)
  foreach(query IN ITEMS "--variable=libdir:/usr/lib/${TRIPLET}/jni"
                         "--variable=includedir:/usr/include" "--modversion:${VERSION}")
    string(REGEX MATCH "^[^:]*" option "${query}")
    string(REGEX REPLACE "^[^:]*:" "" want "${query}")
    step("pkg-config ${option}" pkg-config ${option} morvant)
    string(STRIP "${step_output}" value)
    if(NOT value STREQUAL want)
      string(APPEND failures "morvant.pc: ${option} gives '${value}', not '${want}'\n")
    endif()
  endforeach()
  if(failures)
    message(FATAL_ERROR "${failures}")
  endif()

elseif(MODE STREQUAL "upgrade")
  include(${CMAKE_CURRENT_LIST_DIR}/upgrade.cmake)

elseif(MODE STREQUAL "lintian")
  # Exit status 1 also for warnings: what fails are the E: lines, and at any level a tag of
  # missing hardening.
  file(GLOB ddebs ${WORK_DIR}/*.ddeb)
  execute_process(COMMAND ${LINTIAN} -I --tag-display-limit 0 ${debs} ${ddebs}
                  OUTPUT_VARIABLE out ERROR_VARIABLE out)
  message(STATUS "lintian:\n${out}")
  if(out MATCHES "(^|\n)E: ")
    message(FATAL_ERROR "lintian reports errors")
  endif()
  if(out MATCHES "(^|\n). [^:\n]+: hardening-")
    message(FATAL_ERROR "lintian reports missing hardening")
  endif()

elseif(MODE STREQUAL "player")
  set(ENV{JAVA_HOME} ${JAVA_HOME})
  step("morvant-play --version" ${root}/usr/bin/morvant-play --version)
  if(NOT step_output STREQUAL "morvant-play ${VERSION}\n")
    message(FATAL_ERROR "morvant-play --version printed '${step_output}'")
  endif()
  step("morvant-play" ${root}/usr/bin/morvant-play)
  if(NOT step_output MATCHES "Done: 1 of 1 item played")
    message(FATAL_ERROR "morvant-play did not play its tone:\n${step_output}")
  endif()

elseif(MODE STREQUAL "path")
  step("java -XshowSettings:properties" ${JAVA} -XshowSettings:properties -version)
  # "java.library.path = first\n        second\n ..." up to the next property
  if(NOT step_output MATCHES "java\\.library\\.path = ([^=]*)\n[^\n]*=")
    message(FATAL_ERROR "no java.library.path in:\n${step_output}")
  endif()
  string(REGEX REPLACE "[ \n]+" ";" entries "${CMAKE_MATCH_1}")
  if(NOT DIR IN_LIST entries)
    message(FATAL_ERROR "${DIR} is not on ${JAVA}'s java.library.path: ${entries}")
  endif()
elseif(MODE STREQUAL "manual")
  include(${CMAKE_CURRENT_LIST_DIR}/manual.cmake)
else()
  message(FATAL_ERROR "debian.cmake: unknown MODE '${MODE}'")
endif()
