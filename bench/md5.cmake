# Speed of the digest: the compression function fed as md5file feeds it, and a whole cached file.
rvk_benchmark(md5-bench md5_bench.cpp rvkverify)
# The same, with the compression function built for this machine's own processor (-march=...):
# it must keep its scalar speed whatever the build is given. Its own copy of the digest's source,
# since the option must reach the compression function itself.
rvk_benchmark(md5-bench-native md5_bench.cpp rvkplatform)
set(RVK_BENCH_MARCH -march=native CACHE STRING "The processor the md5-bench-native program is built for")
if(TARGET md5-bench-native)
    target_sources(md5-bench-native PRIVATE ${CMAKE_SOURCE_DIR}/src/verify/md5.cpp ${CMAKE_SOURCE_DIR}/src/verify/readahead.cpp
        ${CMAKE_SOURCE_DIR}/src/verify/assetdigest.cpp)
    target_compile_options(md5-bench-native PRIVATE ${RVK_BENCH_MARCH})
endif()

# The whole-file digest (the installer's and the tool's) against the compression function, hot
# and cold, side by side in one run:
#   cmake --build build/native --target digest-ratio && build/native/bench/digest-ratio [ROUNDS [MIB]]
add_executable(digest-ratio ${CMAKE_CURRENT_SOURCE_DIR}/digest_ratio.cpp)
target_link_libraries(digest-ratio PRIVATE rvkverify rvktextpatch rvkwarnings)
