if(TARGET meridex_windows)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
  meridex_bench(bench_web_refresh
    SOURCES WebRefreshBench.cpp ${CMAKE_SOURCE_DIR}/tests/web/TestFrame.cpp
            ${CMAKE_SOURCE_DIR}/tests/support/ServiceProcess.cpp
    LIBS meridex_windows meridex_web PkgConfig::HTTPLIB)
  add_dependencies(bench_web_refresh meridex-service)
  target_compile_definitions(bench_web_refresh PRIVATE
    MERIDEX_SERVICE_BIN="$<TARGET_FILE:meridex-service>"
    MERIDEX_SOURCE_DIR_TEXT="${CMAKE_SOURCE_DIR}")
endif()

if(TARGET meridex_windows)
  meridex_bench(bench_page_flood
    SOURCES PageFloodBench.cpp ${CMAKE_SOURCE_DIR}/tests/web/TestFrame.cpp
            ${CMAKE_SOURCE_DIR}/tests/support/ServiceProcess.cpp
    LIBS meridex_windows meridex_web PkgConfig::HTTPLIB)
  add_dependencies(bench_page_flood meridex-service)
  target_compile_definitions(bench_page_flood PRIVATE
    MERIDEX_SERVICE_BIN="$<TARGET_FILE:meridex-service>"
    MERIDEX_SOURCE_DIR_TEXT="${CMAKE_SOURCE_DIR}")
endif()
