# The tester's-table converter on a generated table of about 100 MB: input bytes per second on
# one thread, and the heap the conversion holds at its peak.
#   cmake --build build/native --target convert-bench && build/native/bench/convert-bench
rvk_benchmark(convert-bench convert_bench.cpp rvktextpatch)
if(TARGET convert-bench)
    target_sources(convert-bench PRIVATE heappeak.cpp)
endif()
