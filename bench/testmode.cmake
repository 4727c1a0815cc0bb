# Test mode's peak memory against the converted table's size, on a real asset file:
#   cmake --build build/native --target testmode-bench && build/native/bench/testmode-bench
rvk_benchmark(testmode-bench testmode_bench.cpp bench/heappeak.cpp)
if(TARGET testmode-bench)
    target_link_libraries(testmode-bench PRIVATE rvklogic)
endif()
