# Read by cpack before it packs (CPACK_PROJECT_CONFIG_FILE): the build's date, unless the
# caller gives one. The DEB generator dates its archives and members by SOURCE_DATE_EPOCH.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} AND CPACK_MORVANT_SOURCE_DATE_EPOCH)
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_MORVANT_SOURCE_DATE_EPOCH})
endif()
