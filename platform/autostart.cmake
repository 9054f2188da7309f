# Start with the desktop session: the XDG autostart entry.
list(APPEND platform_sources autostart/Autostart.cpp)
list(APPEND platform_libs meridex_base)
