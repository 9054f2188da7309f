# cmake -DSRC=<file> -DDST=<file> -P CopyIfMissing.cmake
# Lays out a default file without ever overwriting the user's own copy. Settings are the
# user's alone (Set.ini comes to hold the saved password): the copy is readable by its owner
# only, whatever the mode of the tracked file.
if(NOT EXISTS "${DST}")
  get_filename_component(dst_dir "${DST}" DIRECTORY)
  file(MAKE_DIRECTORY "${dst_dir}")
  file(COPY_FILE "${SRC}" "${DST}")
  file(CHMOD "${DST}" PERMISSIONS OWNER_READ OWNER_WRITE)
endif()
