# The Maven project PROJECT built offline against the unpacked repository REPO, by the
# coordinates of the POM of morvant VERSION found there: once by that version and once by the
# version "debian" of Debian's own builds. Maven's local repository is WORK_DIR/repo: Debian's
# /usr/share/maven-repo (the plugins) without the artifact that REPO holds, then REPO, copied as
# links, so that nothing is written into either and a morvant of the system's (an installed
# libmorvant-java) never mixes in.
#   cmake -DMVN=<mvn> -DPROJECT=<dir> -DWORK_DIR=<dir> -DREPO=<unpacked maven-repo>
#         -DVERSION=<version> [-DJAVA_HOME=<jdk>] -P maven.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/../step.cmake)

file(GLOB_RECURSE poms ${REPO}/morvant-${VERSION}.pom)
if(NOT poms)
  message(FATAL_ERROR "no POM of morvant ${VERSION} below ${REPO}")
endif()
file(READ ${poms} pom)
if(NOT pom MATCHES "<groupId>([^<]+)</groupId>")
  message(FATAL_ERROR "no groupId in ${poms}")
endif()
set(group ${CMAKE_MATCH_1})

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/repo)
step("copy Debian's repository" cp -rs /usr/share/maven-repo/. ${WORK_DIR}/repo)
get_filename_component(artifact_dir ${poms} DIRECTORY)  # <group path>/morvant/<version>
get_filename_component(artifact_dir ${artifact_dir} DIRECTORY)
file(RELATIVE_PATH artifact_dir ${REPO} ${artifact_dir})
file(REMOVE_RECURSE ${WORK_DIR}/repo/${artifact_dir})
step("copy the package's repository" cp -rs ${REPO}/. ${WORK_DIR}/repo)
if(JAVA_HOME)
  set(ENV{JAVA_HOME} ${JAVA_HOME})
endif()
foreach(version IN ITEMS ${VERSION} debian)
  set(project ${WORK_DIR}/project-${version})
  file(COPY ${PROJECT}/ DESTINATION ${project})
  step("mvn compile (morvant ${version})" ${MVN} -o -B -q -f ${project}/pom.xml
       -s /etc/maven/settings-debian.xml -Dmaven.repo.local=${WORK_DIR}/repo
       -Dmorvant.group=${group} -Dmorvant.version=${version} compile)
  set(class ${project}/target/classes/org/tessaline/morvant/consumer/Engine.class)
  if(NOT EXISTS ${class})
    message(FATAL_ERROR "mvn made no ${class}:\n${step_output}")
  endif()
  # The jar that Maven resolved is the package's.
  file(READ_SYMLINK ${WORK_DIR}/repo/${artifact_dir}/${version}/morvant-${version}.jar jar)
  string(FIND "${jar}" "${REPO}/" at)
  if(NOT at EQUAL 0)
    message(FATAL_ERROR "Maven's morvant ${version} is ${jar}, not the package's in ${REPO}")
  endif()
endforeach()
