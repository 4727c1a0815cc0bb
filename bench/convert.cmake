# The tester's-table converter on a generated table of about 100 MB: input bytes per second on
# one thread, and the heap the conversion holds at its peak; the whole 7rvk-convert on the same
# table against the conversion in memory (bench/convert-vs-memory runs the two interleaved).
#   cmake --build build/native --target convert-bench && build/native/bench/convert-bench
rvk_benchmark(convert-bench convert_bench.cpp rvktextpatch)
if(TARGET convert-bench)
    target_sources(convert-bench PRIVATE heappeak.cpp)
    target_compile_definitions(convert-bench PRIVATE RVK_CONVERT_PROGRAM="$<TARGET_FILE:7rvk-convert>")
    add_dependencies(convert-bench 7rvk-convert)
endif()
