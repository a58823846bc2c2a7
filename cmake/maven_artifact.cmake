# One artifact of a Maven repository folder: OUTPUT.jar and OUTPUT.pom, copies of JAR and
# POM, each with the checksums that Maven and Gradle look for (.sha1, .md5: the hash alone).
#   cmake -DJAR=<jar> -DPOM=<pom> -DOUTPUT=<folder>/<artifact>-<version> -P maven_artifact.cmake
cmake_minimum_required(VERSION 3.20)
get_filename_component(folder ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
foreach(pair IN ITEMS "${JAR}=jar" "${POM}=pom")
  string(REGEX REPLACE "=([a-z]+)$" "" from "${pair}")
  string(REGEX REPLACE ".*=" "" extension "${pair}")
  file(COPY_FILE ${from} ${OUTPUT}.${extension})
  foreach(algorithm IN ITEMS SHA1 MD5)
    file(${algorithm} ${OUTPUT}.${extension} hash)
    string(TOLOWER ${algorithm} suffix)
    file(WRITE ${OUTPUT}.${extension}.${suffix} "${hash}")
  endforeach()
endforeach()
