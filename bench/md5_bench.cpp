// Digest speed. Besides bytes per second each case reports cycles per byte, estimated from the
// speed of a chain of dependent adds (one cycle each), since a virtual machine often has no
// hardware counters. MD5's own chain allows about 4.5 cycles per byte on one core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "verify/assetdigest.h"
#include "verify/md5.h"

namespace {

// Cycles per second, from 8 dependent adds per loop pass, taken as the best of a few tries.
double cyclespersecond() {
    static const double rate = [] {
        double best = 0;
        for (int attempt = 0; attempt < 5; ++attempt) {
            std::uint64_t x = 0;
            constexpr std::uint64_t passes = 50'000'000;
            auto t0 = std::chrono::steady_clock::now();
            for (std::uint64_t i = 0; i < passes; ++i) {
                for (int j = 0; j < 8; ++j) {
                    x += 1;
                    asm("" : "+r"(x));
                }
            }
            auto t1 = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(x);
            best = std::max(best, 8.0 * passes / std::chrono::duration<double>(t1 - t0).count());
        }
        return best;
    }();
    return rate;
}

// Runs the timed loop itself, so that the elapsed time is at hand for the cycles estimate.
template <class body>
void measure(benchmark::State& state, std::int64_t bytesperpass, body pass) {
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) pass();
    auto t1 = std::chrono::steady_clock::now();
    const double bytes = static_cast<double>(state.iterations() * bytesperpass);
    state.SetBytesProcessed(state.iterations() * bytesperpass);
    state.counters["cycles/byte"] = std::chrono::duration<double>(t1 - t0).count() * cyclespersecond() / bytes;
}

std::vector<unsigned char> randombytes(std::size_t n) {
    std::vector<unsigned char> v(n);
    std::mt19937 gen(12345);
    for (auto& b : v) b = static_cast<unsigned char>(gen());
    return v;
}

// Small feeds of 1024 bytes from one buffer.
void feed1024(benchmark::State& state) {
    auto data = randombytes(1024);
    rvk::md5state s;
    measure(state, 1024, [&] {
        rvk::md5update(s, data.data(), 1024);
        benchmark::DoNotOptimize(s.chain);
    });
}
BENCHMARK(feed1024);

// One large piece: every block compressed in one run, no copy at all.
void feed1mib(benchmark::State& state) {
    auto data = randombytes(1 << 20);
    rvk::md5state s;
    measure(state, 1 << 20, [&] {
        rvk::md5update(s, data.data(), 1 << 20);
        benchmark::DoNotOptimize(s.chain);
    });
}
BENCHMARK(feed1mib);

// Pieces that never line up with the blocks, so each feed copies into the partial block.
void feedunaligned(benchmark::State& state) {
    auto data = randombytes(1000);
    rvk::md5state s;
    measure(state, 1000, [&] {
        rvk::md5update(s, data.data(), 1000);
        benchmark::DoNotOptimize(s.chain);
    });
}
BENCHMARK(feedunaligned);

// A file of random bytes in the temporary folder, for as long as the benchmark runs.
struct cachedfile {
    std::filesystem::path folder = std::filesystem::temp_directory_path();
    std::string name = "rvk-md5-bench-" + std::to_string(std::random_device{}()) + ".bin";
    std::unique_ptr<rvk::filesystem> fs = rvk::filesystem::make(folder.string());
    explicit cachedfile(std::size_t size) {
        auto data = randombytes(size);
        std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(size));
    }
    ~cachedfile() { std::filesystem::remove(folder / name); }
};

// A whole file from the page cache through md5file, as the digest tool reads it.
void wholefile(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    cachedfile f(size);
    measure(state, static_cast<std::int64_t>(size), [&] {
        auto file = f.fs->openread(f.name);
        rvk::md5state s;
        benchmark::DoNotOptimize(rvk::md5file(s, *file));
        benchmark::DoNotOptimize(rvk::md5hex(s));
    });
}
BENCHMARK(wholefile)->Arg(64 << 20)->Unit(benchmark::kMillisecond);

// The installer's own digest of the asset file: held, read in large pieces straight into the
// buffer the blocks are compressed from. Its cycles per byte against feed1mib's are what the
// whole program adds to the compression function.
void installerdigest(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    cachedfile f(size);
    measure(state, static_cast<std::int64_t>(size), [&] {
        auto file = f.fs->openupdate(f.name);
        rvk::assetdigest digest(*file);
        benchmark::DoNotOptimize(digest.finish());
    });
}
BENCHMARK(installerdigest)->Arg(64 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
