# The window type a window manager sees for a window (xcb).
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::MERIDEX_XCB)
  pkg_check_modules(MERIDEX_XCB REQUIRED IMPORTED_TARGET xcb xcb-keysyms)
endif()
list(APPEND platform_sources window/WindowType.cpp)
list(APPEND platform_libs PkgConfig::MERIDEX_XCB)
