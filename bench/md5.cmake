# Speed of the digest: the compression function fed as md5file feeds it, and a whole cached file.
if(benchmark_FOUND)
    add_executable(md5-bench ${CMAKE_CURRENT_LIST_DIR}/md5_bench.cpp ${CMAKE_SOURCE_DIR}/src/verify/md5.cpp)
    target_include_directories(md5-bench PRIVATE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(md5-bench PRIVATE benchmark::benchmark)
    # No console text here, and <chrono> has a literal (the micro sign) that code page 936 lacks.
    set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/md5_bench.cpp PROPERTIES COMPILE_OPTIONS -fexec-charset=UTF-8)
endif()
