# Test mode's peak memory against the converted table's size, on a real asset file:
#   cmake --build build/native --target testmode-bench && build/native/bench/testmode-bench
rvk_benchmark(testmode-bench testmode_bench.cpp rvktextpatch)
if(TARGET testmode-bench)
    target_sources(testmode-bench PRIVATE heappeak.cpp)
endif()
