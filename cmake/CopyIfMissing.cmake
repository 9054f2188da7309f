# cmake -DSRC=<file> -DDST=<file> [-DVERSION=<version>] -P CopyIfMissing.cmake
# Lays out a default file without ever overwriting the user's own copy. Settings are the
# user's alone (Set.ini comes to hold the saved password): the copy is readable by its owner
# only, whatever the mode of the tracked file. With VERSION, the file's @MERIDEX_VERSION@
# becomes it, and an existing copy gets only its installed version number (key num of
# section Version) brought in line: the number belongs to the programs.
if(NOT EXISTS "${DST}")
  get_filename_component(dst_dir "${DST}" DIRECTORY)
  file(MAKE_DIRECTORY "${dst_dir}")
  if(DEFINED VERSION)
    set(MERIDEX_VERSION "${VERSION}")
    configure_file("${SRC}" "${DST}" @ONLY)
  else()
    file(COPY_FILE "${SRC}" "${DST}")
  endif()
  file(CHMOD "${DST}" PERMISSIONS OWNER_READ OWNER_WRITE)
elseif(DEFINED VERSION)
  file(READ "${DST}" text)
  string(REGEX REPLACE "(\\[Version\\][^[]*\nnum=)[^\r\n]*" "\\1${VERSION}" updated "${text}")
  if(NOT updated STREQUAL text)
    file(WRITE "${DST}" "${updated}")
  endif()
endif()
