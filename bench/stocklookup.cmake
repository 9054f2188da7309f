if(TARGET meridex_service_lib)
  find_package(SQLite3 REQUIRED)
  meridex_bench(bench_stocklookup SOURCES StockLookupBench.cpp
    LIBS meridex_model meridex_service_lib SQLite::SQLite3)
  target_compile_definitions(bench_stocklookup PRIVATE
    MERIDEX_SOURCE_DIR_TEXT="${CMAKE_SOURCE_DIR}")
endif()
