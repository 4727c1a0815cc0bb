# Speed of the digest: the compression function fed as md5file feeds it, and a whole cached file.
rvk_benchmark(md5-bench md5_bench.cpp src/verify/md5.cpp src/verify/assetdigest.cpp src/platform/files.cpp src/platform/files-posix.cpp)
# The same, the whole program built for this machine's own processor (-march=native): the
# compression function must keep its scalar speed whatever the build is given.
rvk_benchmark(md5-bench-native md5_bench.cpp src/verify/md5.cpp src/verify/assetdigest.cpp src/platform/files.cpp src/platform/files-posix.cpp)
set(RVK_BENCH_MARCH -march=native CACHE STRING "The processor the md5-bench-native program is built for")
if(TARGET md5-bench-native)
    target_compile_options(md5-bench-native PRIVATE ${RVK_BENCH_MARCH})
endif()
