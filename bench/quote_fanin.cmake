# Many clients, one upstream: the service's quote cache against a fake public source.
add_executable(bench_quote_fanin quote_fanin.cpp
               ${CMAKE_SOURCE_DIR}/tests/support/ServiceProcess.cpp)
target_link_libraries(bench_quote_fanin PRIVATE meridex_options meridex_service_lib
                      Threads::Threads)
target_include_directories(bench_quote_fanin PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(bench_quote_fanin PRIVATE
  MERIDEX_SERVICE_BIN="$<TARGET_FILE:meridex-service>"
  MERIDEX_SOURCE_DIR_TEXT="${CMAKE_SOURCE_DIR}")
add_dependencies(bench_quote_fanin meridex-service)
