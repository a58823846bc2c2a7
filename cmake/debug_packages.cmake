# Run by cpack once it has written the packages (CPACK_POST_BUILD_SCRIPTS). CPack's -dbgsym
# packages (.ddeb) list their files in md5sums under the absolute paths of cpack's staging
# folder, carry the debug files as executables and have no documentation (lintian:
# md5sums-lists-nonexistent-file, no-copyright-file). Each is unpacked and packed again with
# dpkg-deb, dated like the others by SOURCE_DATE_EPOCH: md5sums of the package's own paths, the
# debug files 0644, and /usr/share/doc/<name>-dbgsym a link to the documentation of the package
# that it depends on, as in Debian's own debug packages.
foreach(ddeb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT ddeb MATCHES "\\.ddeb$")
    continue()
  endif()
  set(dir ${ddeb}.unpacked)
  file(REMOVE_RECURSE ${dir})
  execute_process(COMMAND dpkg-deb -R ${ddeb} ${dir} COMMAND_ERROR_IS_FATAL ANY)
  file(STRINGS ${dir}/DEBIAN/control name REGEX "^Package: ")
  file(STRINGS ${dir}/DEBIAN/control depends REGEX "^Depends: ")
  string(REGEX REPLACE "^Package: " "" name "${name}")
  string(REGEX REPLACE "^Depends: ([^ ]+) .*" "\\1" served "${depends}")

  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${dir} ${dir}/usr/*)
  list(SORT files)
  set(sums)
  foreach(f IN LISTS files)
    file(CHMOD ${dir}/${f} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    file(MD5 ${dir}/${f} sum)
    string(APPEND sums "${sum}  ${f}\n")
  endforeach()
  file(WRITE ${dir}/DEBIAN/md5sums "${sums}")
  file(MAKE_DIRECTORY ${dir}/usr/share/doc)
  file(CREATE_LINK ${served} ${dir}/usr/share/doc/${name} SYMBOLIC)

  execute_process(COMMAND dpkg-deb --root-owner-group --build ${dir} ${ddeb}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${dir})
  message(STATUS "CPackDeb: - mended debug package ${ddeb}")
endforeach()
