# CPU of the frame while the tray icon flashes against the same frame idle; tray_flash_cpu.sh
# runs it under Xvfb with trayer.
if(TARGET meridex_shell)
  add_executable(bench_tray_flash TrayFlashCpu.cpp)
  target_link_libraries(bench_tray_flash PRIVATE meridex_options meridex_shell)
endif()
