# The boss key: a key grab on the X server's root window, through xcb.
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::MERIDEX_XCB)
  pkg_check_modules(MERIDEX_XCB REQUIRED IMPORTED_TARGET xcb xcb-keysyms)
endif()
list(APPEND platform_sources hotkey/GlobalHotKey.cpp)
list(APPEND platform_libs PkgConfig::MERIDEX_XCB)
