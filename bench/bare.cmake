# Baseline program of bench/client_figures.sh: three pages in three plain views.
if(TARGET meridex_web)
  find_package(Qt6 REQUIRED COMPONENTS WebEngineWidgets)
  add_executable(bench_bare_panels BarePanels.cpp)
  target_link_libraries(bench_bare_panels PRIVATE meridex_options Qt6::WebEngineWidgets)
endif()
