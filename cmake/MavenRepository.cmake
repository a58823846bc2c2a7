# morvant-all-platforms.jar as a Maven artifact, MORVANT_MAVEN_GROUP:morvant-all-platforms:<version>,
# in a repository folder of its own, MORVANT_MAVEN_REPOSITORY (maven-repo/ in the tree): the jar
# and its POM, each with its .sha1 and .md5. A Maven or Gradle build names that folder as a
# repository (or copies it into its local one) and depends on the one artifact. scripts/package
# puts the tree's folder, whose jar carries every platform, beside the packages. Not in a
# Debian package: Debian keeps native code in the JNI folder, not in jars.
# The Maven coordinates of the jars: this group, the jar's name, the project's version (the
# Debian package's morvant.jar: cmake/Install.cmake).
set(MORVANT_MAVEN_GROUP org.tessaline)
if(NOT MORVANT_PLATFORMS_JAR)
  return()
endif()
set(MORVANT_MAVEN_REPOSITORY ${PROJECT_BINARY_DIR}/maven-repo)
get_filename_component(artifact ${MORVANT_PLATFORMS_JAR} NAME_WE)
string(REPLACE "." "/" groupPath ${MORVANT_MAVEN_GROUP})
set(pomVersion ${PROJECT_VERSION})
set(pomMore "\n    With libmorvant for each platform that the jar carries (morvant-native/platforms.txt), which
    the classes unpack and load on their first use.")
set(pom ${PROJECT_BINARY_DIR}/maven/${artifact}-${pomVersion}.pom)
configure_file(packaging/morvant.pom.in ${pom} @ONLY)
set(artifactDir ${MORVANT_MAVEN_REPOSITORY}/${groupPath}/${artifact}/${pomVersion})
# After the jar's own target, whenever it builds: a rule of its own for the jar's file would
# make the jar twice at once.
add_custom_command(TARGET morvant_platforms_jar POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DJAR=${MORVANT_PLATFORMS_JAR} -DPOM=${pom}
          -DOUTPUT=${artifactDir}/${artifact}-${pomVersion}
          -P ${PROJECT_SOURCE_DIR}/cmake/maven_artifact.cmake
  COMMENT "Writing the Maven repository of morvant-all-platforms.jar"
  VERBATIM)
unset(artifact)
unset(groupPath)
unset(pomVersion)
unset(pomMore)
unset(pom)
unset(artifactDir)
