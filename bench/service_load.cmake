# Loopback load and abuse runs against the real service process (bounded; stops by itself).
add_executable(bench_service_load service_load.cpp)
target_link_libraries(bench_service_load PRIVATE meridex_options Threads::Threads)
add_dependencies(bench_service_load meridex-service)
