# The Windows zip of the cross-built tree BUILD_DIR for PROCESSOR (i686 or x86_64), made by
# cpack with ZIP_JAR as its jar and unpacked into WORK_DIR; its file list against CONTENTS, its
# jar, its DLL against the tree's stripped one (BUILD_DIR/stripped) and README.txt; the Windows consumer project built against the unpacked zip into
# WORK_DIR/bin, beside the zip's morvant.dll (its run under Wine is a test of its own).
#   cmake -DSOURCE_DIR=<repo> -DBUILD_DIR=... -DWORK_DIR=... -DCONTENTS=... -DVERSION=...
#         -DCONFIG=... -DPROCESSOR=... -DZIP_JAR=... [-DGENERATOR=...] [-DWERROR=ON]
#         [-DJAVA_HOME=<jdk>] -P windows.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/../step.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
step("configure with the jar" ${CMAKE_COMMAND} -DMORVANT_ZIP_JAR=${ZIP_JAR} ${BUILD_DIR})
step("cpack" cpack --config ${BUILD_DIR}/CPackConfig.cmake -G ZIP -B ${WORK_DIR})
set(name morvant-${VERSION}-windows-${PROCESSOR})
set(zip ${WORK_DIR}/${name}.zip)
if(NOT EXISTS ${zip})
  message(FATAL_ERROR "cpack made no ${zip}")
endif()
set(unpacked ${WORK_DIR}/unpacked)
file(ARCHIVE_EXTRACT INPUT ${zip} DESTINATION ${unpacked})

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${unpacked}/${name} ${unpacked}/${name}/*)
file(GLOB top RELATIVE ${unpacked} ${unpacked}/*)
file(STRINGS ${CONTENTS} expected REGEX "^[^#]")
string(REPLACE "@version@" "${VERSION}" expected "${expected}")
string(REPLACE "@config@" "${CONFIG}" expected "${expected}")
list(SORT files)
list(SORT expected)
if(NOT top STREQUAL name OR NOT files STREQUAL expected)
  string(REPLACE ";" "\n  " files "${files}")
  string(REPLACE ";" "\n  " expected "${expected}")
  message(FATAL_ERROR "${zip} holds ${top}/ with\n  ${files}\nexpected ${name}/ with\n  ${expected}")
endif()

file(SHA256 ${ZIP_JAR} expected_jar)
file(SHA256 ${unpacked}/${name}/lib/morvant-all-platforms.jar zip_jar)
if(NOT zip_jar STREQUAL expected_jar)
  message(FATAL_ERROR "the zip's lib/morvant-all-platforms.jar is not ${ZIP_JAR}")
endif()
# Its DLL is the one that the jar with every platform carries, stripped alike, dated alike.
file(SHA256 ${unpacked}/${name}/bin/morvant.dll zip_dll)
file(SHA256 ${BUILD_DIR}/stripped/morvant.dll stripped_dll)
if(NOT zip_dll STREQUAL stripped_dll)
  message(FATAL_ERROR "the zip's bin/morvant.dll is not ${BUILD_DIR}/stripped/morvant.dll")
endif()
file(READ ${unpacked}/${name}/README.txt readme)
foreach(part "bin\\morvant.dll" "MorvantLoader.load()" "--enable-native-access=ALL-UNNAMED"
             "include\\morvant\\jnu.h" "morvant ${VERSION} for Windows")
  string(FIND "${readme}" "${part}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the zip's README.txt does not say \"${part}\":\n${readme}")
  endif()
endforeach()

set(generator)
if(GENERATOR)
  set(generator -G ${GENERATOR})
endif()
if(JAVA_HOME)
  set(ENV{JAVA_HOME} ${JAVA_HOME})
endif()
foreach(var CFLAGS CXXFLAGS LDFLAGS CPPFLAGS)
  unset(ENV{${var}})
endforeach()
step("consumer configure" ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/windows/consumer
     -B ${WORK_DIR}/consumer ${generator}
     -DCMAKE_TOOLCHAIN_FILE=${SOURCE_DIR}/cmake/mingw-${PROCESSOR}.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo
     -DMORVANT_WERROR=${WERROR} -Dmorvant_DIR=${unpacked}/${name}/lib/cmake/morvant
     -DCMAKE_RUNTIME_OUTPUT_DIRECTORY=${WORK_DIR}/bin)
step("consumer build" ${CMAKE_COMMAND} --build ${WORK_DIR}/consumer)
file(COPY ${unpacked}/${name}/bin/morvant.dll DESTINATION ${WORK_DIR}/bin)
