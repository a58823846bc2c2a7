# One artifact of a Maven repository folder: OUTPUT.jar and OUTPUT.pom, copies of JAR and
# POM, each with the checksums that Maven and Gradle look for (.sha1, .md5: the hash alone).
# Other versions of the artifact, which an earlier build of the tree left, are removed: the
# folder holds what this build made.
#   cmake -DJAR=<jar> -DPOM=<pom> -DOUTPUT=<folder>/<artifact>-<version> -P maven_artifact.cmake
cmake_minimum_required(VERSION 3.20)
get_filename_component(folder ${OUTPUT} DIRECTORY)
get_filename_component(versions ${folder} DIRECTORY)
file(GLOB others LIST_DIRECTORIES true ${versions}/*)
list(REMOVE_ITEM others ${folder})
if(others)
  file(REMOVE_RECURSE ${others})
endif()
file(MAKE_DIRECTORY ${folder})
foreach(extension IN ITEMS jar pom)
  string(TOUPPER ${extension} from)
  file(COPY_FILE ${${from}} ${OUTPUT}.${extension})
  foreach(algorithm IN ITEMS SHA1 MD5)
    file(${algorithm} ${OUTPUT}.${extension} hash)
    string(TOLOWER ${algorithm} suffix)
    file(WRITE ${OUTPUT}.${extension}.${suffix} "${hash}")
  endforeach()
endforeach()
