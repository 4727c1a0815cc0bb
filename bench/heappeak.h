// The heap a call holds at its peak, for the benchmarks that measure memory. Linking heappeak.cpp
// into a benchmark program replaces its global allocation functions with counting ones.
#pragma once

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstddef>
#include <string>

namespace rvkbench {

extern std::atomic<long long> heapnow;
extern std::atomic<long long> heappeak;

// The most heap that f holds above what was held before it, while it runs.
template <class F>
long long heapabove(F&& f) {
    const long long base = heapnow.load();
    heappeak = base;
    f();
    return heappeak.load() - base;
}

// Bytes per second over inputbytes a pass, the peak heap, and the process's peak resident size.
void report(benchmark::State& state, std::size_t inputbytes, long long peak);

// A tester's table of about the given size shaped like the real ones: every field quoted, CR LF
// ends, about three rows in five voice-over rows, spoken lines with a speaker and a clip, Chinese
// texts of three-byte characters with the odd comma and doubled quote.
std::string testerstable(std::size_t bytes);

}  // namespace rvkbench
