# The main panel's pages in the embedded browser against the real service process.
if(TARGET meridex_windows)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
  function(meridex_web_bench name source)
    meridex_bench(${name}
      SOURCES ${source} ${CMAKE_SOURCE_DIR}/tests/web/TestFrame.cpp
              ${CMAKE_SOURCE_DIR}/tests/support/ServiceProcess.cpp
      LIBS meridex_windows meridex_web PkgConfig::HTTPLIB)
    add_dependencies(${name} meridex-service)
    target_compile_definitions(${name} PRIVATE
      MERIDEX_SERVICE_BIN="$<TARGET_FILE:meridex-service>"
      MERIDEX_SOURCE_DIR_TEXT="${CMAKE_SOURCE_DIR}")
  endfunction()
  meridex_web_bench(bench_web_refresh WebRefreshBench.cpp)
  meridex_web_bench(bench_page_flood PageFloodBench.cpp)
endif()
