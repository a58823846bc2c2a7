# The Maven project PROJECT built offline against the repository folder REPO, by the
# coordinates of the POM of ARTIFACT (default morvant) VERSION found there: once for each of
# VERSIONS (default VERSION and the version "debian" of Debian's own builds). Maven's local
# repository is WORK_DIR/repo: Debian's /usr/share/maven-repo (the plugins) without the artifact
# that REPO holds, then REPO, copied as links, so that nothing is written into either and a
# morvant of the system's (an installed libmorvant-java) never mixes in. With RUN, the project's
# Main then runs on its classes and the jar that Maven resolved alone, with an empty
# java.library.path and its cache folder in WORK_DIR, and must print RUN.
#   cmake -DMVN=<mvn> -DPROJECT=<dir> -DWORK_DIR=<dir> -DREPO=<repository folder>
#         -DVERSION=<version> [-DARTIFACT=<artifact>] [-DVERSIONS=<version>;...]
#         [-DJAVA_HOME=<jdk>] [-DRUN=<output>] -P maven.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/../step.cmake)

if(NOT ARTIFACT)
  set(ARTIFACT morvant)
endif()
if(NOT VERSIONS)
  set(VERSIONS ${VERSION} debian)
endif()
file(GLOB_RECURSE poms ${REPO}/${ARTIFACT}-${VERSION}.pom)
if(NOT poms)
  message(FATAL_ERROR "no POM of ${ARTIFACT} ${VERSION} below ${REPO}")
endif()
file(READ ${poms} pom)
if(NOT pom MATCHES "<groupId>([^<]+)</groupId>")
  message(FATAL_ERROR "no groupId in ${poms}")
endif()
set(group ${CMAKE_MATCH_1})

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/repo)
step("copy Debian's repository" cp -rs /usr/share/maven-repo/. ${WORK_DIR}/repo)
get_filename_component(artifact_dir ${poms} DIRECTORY)  # <group path>/<artifact>/<version>
get_filename_component(artifact_dir ${artifact_dir} DIRECTORY)
file(RELATIVE_PATH artifact_dir ${REPO} ${artifact_dir})
file(REMOVE_RECURSE ${WORK_DIR}/repo/${artifact_dir})
step("copy the package's repository" cp -rs ${REPO}/. ${WORK_DIR}/repo)
if(JAVA_HOME)
  set(ENV{JAVA_HOME} ${JAVA_HOME})
endif()
foreach(version IN LISTS VERSIONS)
  set(project ${WORK_DIR}/project-${version})
  file(COPY ${PROJECT}/ DESTINATION ${project})
  step("mvn compile (${ARTIFACT} ${version})" ${MVN} -o -B -q -f ${project}/pom.xml
       -s /etc/maven/settings-debian.xml -Dmaven.repo.local=${WORK_DIR}/repo
       -Dmorvant.group=${group} -Dmorvant.artifact=${ARTIFACT} -Dmorvant.version=${version} compile)
  set(class ${project}/target/classes/org/tessaline/morvant/consumer/Engine.class)
  if(NOT EXISTS ${class})
    message(FATAL_ERROR "mvn made no ${class}:\n${step_output}")
  endif()
  # The jar that Maven resolved is the repository folder's.
  set(resolved ${WORK_DIR}/repo/${artifact_dir}/${version}/${ARTIFACT}-${version}.jar)
  file(READ_SYMLINK ${resolved} jar)
  string(FIND "${jar}" "${REPO}/" at)
  if(NOT at EQUAL 0)
    message(FATAL_ERROR "Maven's ${ARTIFACT} ${version} is ${jar}, not the one in ${REPO}")
  endif()
  if(DEFINED RUN)
    if(JAVA_HOME)
      set(java ${JAVA_HOME}/bin/java)
    else()
      set(java java)
    endif()
    set(ENV{XDG_CACHE_HOME} ${WORK_DIR}/cache)
    step("the consumer on ${ARTIFACT} ${version}" ${java} -Djava.library.path=${WORK_DIR}/none
         -cp ${project}/target/classes:${resolved} org.tessaline.morvant.consumer.Main)
    string(STRIP "${step_output}" said)
    if(NOT said STREQUAL RUN)
      message(FATAL_ERROR "the consumer said \"${said}\", not \"${RUN}\"")
    endif()
  endif()
endforeach()
