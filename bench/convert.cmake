# The tester's-table converter on a generated table of about 100 MB: input bytes per second on
# one thread, and the heap the conversion holds at its peak.
#   cmake --build build/native --target convert-bench && build/native/bench/convert-bench
if(benchmark_FOUND)
    add_executable(convert-bench ${CMAKE_CURRENT_LIST_DIR}/convert_bench.cpp ${CMAKE_SOURCE_DIR}/src/textpatch/convertcsv.cpp)
    target_include_directories(convert-bench PRIVATE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(convert-bench PRIVATE benchmark::benchmark)
    # No console text here, and <chrono> has a literal (the micro sign) that code page 936 lacks.
    set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/convert_bench.cpp PROPERTIES COMPILE_OPTIONS -fexec-charset=UTF-8)
endif()
