# Run by CPack after the tarball is made: the update packet of the same release beside it,
# MERIDEX-<version>-linux-<arch>-update.sh.
foreach(tarball IN LISTS CPACK_PACKAGE_FILES)
  if(tarball MATCHES "\\.tar\\.gz$")
    # CPack moves the tarball into the package folder after this script; the packet goes
    # there directly.
    get_filename_component(name "${tarball}" NAME)
    string(REGEX REPLACE "\\.tar\\.gz$" "-update.sh" name "${name}")
    set(packet "${CPACK_PACKAGE_DIRECTORY}/${name}")
    execute_process(
      COMMAND sh ${CPACK_MERIDEX_MAKE_PACKET} ${tarball} ${CPACK_MERIDEX_VERSION} ${packet}
      RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "the update packet was not made: ${result}")
    endif()
    message(STATUS "Update packet ${packet} generated.")
  endif()
endforeach()
