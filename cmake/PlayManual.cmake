# The manual page of morvant-play, one for each install layout: help2man writes it from the
# player's --help and --version, and from packaging/morvant-play.h2m.in for what --help leaves
# out (the environment, the files of the layout, examples).
find_program(MORVANT_HELP2MAN help2man)
if(NOT MORVANT_HELP2MAN)
  message(STATUS "help2man not found: no manual page for morvant-play")
  return()
endif()

# The player's --help as help2man reads it: "Usage:" starts the synopsis, and a "*Heading*"
# line starts a section of its own (the exit status would be a part of the options).
get_target_property(_morvant_player_dir morvant_player BINARY_DIR)
set(MORVANT_PLAY_HELP ${PROJECT_BINARY_DIR}/install/morvant-play-help)
file(GENERATE OUTPUT ${MORVANT_PLAY_HELP} CONTENT
"#!/bin/sh
\"${_morvant_player_dir}/morvant-play\" \"$@\" | sed -e 's/^usage:/Usage:/' -e 's/^Exit status:$/*Exit status*/'
" FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
unset(_morvant_player_dir)

# morvant_play_manual(<layout> <out dir> <prefix> <component args...>): writes
# <out dir>/morvant-play.1.gz (target morvant_play_manual_<layout>) and installs it. The
# files are named under <prefix>; the launcher* variables of the caller are their paths in it.
function(morvant_play_manual layout out prefix)
  set(manPrefix ${prefix})
  set(manPrefixNote "")
  if(NOT prefix)
    set(manPrefix PREFIX)
    set(manPrefixNote "PREFIX is the folder it was installed into. ")
  endif()
  set(manBinDir ${CMAKE_INSTALL_BINDIR})
  configure_file(packaging/morvant-play.h2m.in ${out}/morvant-play.h2m.in @ONLY)
  file(GENERATE OUTPUT ${out}/morvant-play.h2m INPUT ${out}/morvant-play.h2m.in)
  get_target_property(playerJar morvant_player JAR_FILE)
  add_custom_command(OUTPUT ${out}/morvant-play.1.gz
    # Dated by SOURCE_DATE_EPOCH (cmake/Reproducible.cmake).
    COMMAND ${MORVANT_DATED_COMMAND} ${MORVANT_HELP2MAN} --no-info
            --name "plays media through libmorvant and libvlc"
            --include=${out}/morvant-play.h2m --output=morvant-play.1 ${MORVANT_PLAY_HELP}
    COMMAND gzip -9nf morvant-play.1
    DEPENDS morvant_player ${playerJar} ${out}/morvant-play.h2m ${MORVANT_PLAY_HELP}
            ${MORVANT_DATE_STAMP}
    WORKING_DIRECTORY ${out}
    COMMENT "Writing the manual page of morvant-play (${layout})"
    VERBATIM)
  add_custom_target(morvant_play_manual_${layout} ALL DEPENDS ${out}/morvant-play.1.gz)
  install(FILES ${out}/morvant-play.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 ${ARGN})
endfunction()
