# Where the X server has a window, for placing popups and boxes over it (xcb).
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::MERIDEX_XCB)
  pkg_check_modules(MERIDEX_XCB REQUIRED IMPORTED_TARGET xcb xcb-keysyms)
endif()
list(APPEND platform_sources windowpos/WindowPosition.cpp)
list(APPEND platform_libs PkgConfig::MERIDEX_XCB)
