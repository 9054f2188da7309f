# Whether an XEmbed notification area runs on the display (xcb).
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::MERIDEX_XCB)
  pkg_check_modules(MERIDEX_XCB REQUIRED IMPORTED_TARGET xcb xcb-keysyms)
endif()
list(APPEND platform_sources tray/XEmbedTray.cpp)
list(APPEND platform_libs PkgConfig::MERIDEX_XCB)
