# The release: one program folder (the programs, Set/, skin/, the service with its files)
# with its installer and what the desktop needs, packed by CPack as
# MERIDEX-<version>-linux-<arch>.tar.gz, and the update packet of that version beside it.
#   cmake --build <build> --target package
if(NOT TARGET MERIDEX OR NOT TARGET Update OR NOT TARGET meridex-service)
  return()
endif()

set(MERIDEX_RELEASE_NAME MERIDEX-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
set(release_staging ${CMAKE_BINARY_DIR}/release-files)

# Default settings with this version's number.
foreach(src IN LISTS default_settings)
  get_filename_component(name ${src} NAME)
  set(MERIDEX_VERSION ${PROJECT_VERSION})
  configure_file(${src} ${release_staging}/Set/${name} @ONLY)
endforeach()
string(TIMESTAMP MERIDEX_RELEASE_DATE "%Y-%m-%d" UTC)
set(MERIDEX_VERSION ${PROJECT_VERSION})
configure_file(${CMAKE_SOURCE_DIR}/install/share/meridex.metainfo.xml.in
               ${release_staging}/metainfo/example.meridex.MERIDEX.metainfo.xml @ONLY)

install(TARGETS MERIDEX Update meridex-service RUNTIME DESTINATION .)
install(PROGRAMS ${CMAKE_SOURCE_DIR}/install/release/install.sh DESTINATION .)
install(DIRECTORY ${release_staging}/Set DESTINATION . FILE_PERMISSIONS OWNER_READ OWNER_WRITE)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/skin/ DESTINATION skin)
foreach(part pages site data)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/service/${part} DESTINATION service-files)
endforeach()
install(FILES
  ${CMAKE_SOURCE_DIR}/install/share/meridex.desktop.in
  ${CMAKE_SOURCE_DIR}/install/share/meridex-service.service.in
  ${CMAKE_SOURCE_DIR}/install/share/service.conf
  ${CMAKE_SOURCE_DIR}/install/share/meridex.in
  DESTINATION share)
install(DIRECTORY ${release_staging}/metainfo DESTINATION share)
if(TARGET meridex_icons)
  install(DIRECTORY ${MERIDEX_ICONS_DIR} DESTINATION share)
endif()

set(CPACK_GENERATOR TGZ)
set(CPACK_PACKAGE_NAME MERIDEX)
set(CPACK_PACKAGE_VENDOR MERIDEX)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME ${MERIDEX_RELEASE_NAME})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Stock alerts for the Chinese A-share market")
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_MERIDEX_VERSION ${PROJECT_VERSION})
set(CPACK_MERIDEX_MAKE_PACKET ${CMAKE_SOURCE_DIR}/install/release/make-packet.sh)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/UpdatePacket.cmake)
include(CPack)
