# Loopback load and abuse runs against the real service process (bounded; stops by itself).
add_executable(bench_service_load service_load.cpp
               ${CMAKE_SOURCE_DIR}/tests/support/ServiceProcess.cpp)
# The service library brings the httplib flags and library the test helper needs.
target_link_libraries(bench_service_load PRIVATE meridex_options meridex_service_lib
                      Threads::Threads)
target_include_directories(bench_service_load PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(bench_service_load PRIVATE
  MERIDEX_SERVICE_BIN="$<TARGET_FILE:meridex-service>")
add_dependencies(bench_service_load meridex-service)
