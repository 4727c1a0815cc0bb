# Speed of the digest: the compression function fed as md5file feeds it, and a whole cached file.
rvk_benchmark(md5-bench md5_bench.cpp src/verify/md5.cpp src/platform/files.cpp src/platform/files-posix.cpp)
