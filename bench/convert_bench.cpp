// Throughput and memory of the tester's-table converter on a generated table of about 100 MB.
//
// Counters: bytes_per_second is input bytes converted per second on one thread; peakheap is the
// most heap the conversion held at once beyond what was allocated before it started (the input
// and output buffers of the benchmark itself are made beforehand and not counted, except where
// the output string is the conversion's own result); maxrss is the process's peak resident size.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <istream>
#include <limits>
#include <new>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

#include "textpatch/convertcsv.h"

namespace {

// Heap accounting through the global allocation functions.
std::atomic<long long> heapnow{0};
std::atomic<long long> heappeak{0};

void* take(std::size_t n) {
    void* p = std::malloc(n + 16);
    if (!p) throw std::bad_alloc();
    *static_cast<std::size_t*>(p) = n;
    long long now = heapnow += static_cast<long long>(n);
    long long peak = heappeak.load();
    while (now > peak && !heappeak.compare_exchange_weak(peak, now)) {
    }
    return static_cast<char*>(p) + 16;
}

void give(void* p) {
    if (!p) return;
    char* base = static_cast<char*>(p) - 16;
    heapnow -= static_cast<long long>(*reinterpret_cast<std::size_t*>(base));
    std::free(base);
}

}  // namespace

void* operator new(std::size_t n) { return take(n); }
void* operator new[](std::size_t n) { return take(n); }
void operator delete(void* p) noexcept { give(p); }
void operator delete[](void* p) noexcept { give(p); }
void operator delete(void* p, std::size_t) noexcept { give(p); }
void operator delete[](void* p, std::size_t) noexcept { give(p); }

namespace {

// Reads a string in place, as a file stream hands out its bytes.
class memorysource final : public std::streambuf {
public:
    explicit memorysource(const std::string& s) {
        char* p = const_cast<char*>(s.data());
        setg(p, p, p + s.size());
    }
};

// Takes any number of bytes and keeps only their count.
class countingsink final : public std::streambuf {
public:
    std::size_t count = 0;

protected:
    std::streamsize xsputn(const char*, std::streamsize n) override {
        count += static_cast<std::size_t>(n);
        return n;
    }
    int_type overflow(int_type c) override {
        ++count;
        return traits_type::not_eof(c);
    }
};

// A tester's table shaped like the real ones: every field quoted, CR LF ends, about three rows
// in five voice-over rows, spoken lines with a speaker and a clip, Chinese texts of three-byte
// characters with the odd comma and doubled quote.
std::string testerstable(std::size_t bytes) {
    std::string t = "\xEF\xBB\xBF\"NumberId\",\"StringId\",\"Text\",\"CharacterId\",\"FabricEventString\",\"FabricFilePath\"\r\n";
    std::uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    const char* words[] = {"\xE4\xBD\xA0\xE5\xA5\xBD", "\xE4\xB8\x96\xE7\x95\x8C", "\xEF\xBC\x8C", "\"\"", ",",
                           "Tarvessa", "\\n", " ", "\xE5\x91\x8A\xE8\xAF\x89\xE6\x88\x91"};
    for (std::size_t n = 0; t.size() < bytes; ++n) {
        const std::string id = std::to_string(n);
        const std::uint32_t kind = next() % 5;
        std::string text;
        for (std::uint32_t w = 8 + next() % 40; w > 0; --w) text += words[next() % 9];
        if (kind < 3)
            t += "\"" + id + "\",\"ID_CORE_VO_" + id + "\",\"" + text + "\",\"\",\"\",\"\"\r\n";
        else if (kind == 3)
            t += "\"" + id + "\",\"DLG_LINE_" + id + "\",\"" + text + "\",\"CHAR_HERO\",\"VO_GROUP\",\"vo_" + id + ".wav\"\r\n";
        else
            t += "\"" + id + "\",\"UI_TEXT_" + id + "\",\"" + text + "\",\"\",\"\",\"\"\r\n";
    }
    return t;
}

const std::string& table() {
    static const std::string t = testerstable(100u << 20);
    return t;
}

// The most heap that f holds above what was held before it, while it runs.
template <class F>
long long heapabove(F&& f) {
    const long long base = heapnow.load();
    heappeak = base;
    f();
    return heappeak.load() - base;
}

void report(benchmark::State& state, std::size_t inputbytes, long long peak) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * inputbytes));
    state.counters["peakheap"] = benchmark::Counter(static_cast<double>(peak), benchmark::Counter::kDefaults,
                                                    benchmark::Counter::kIs1024);
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    state.counters["maxrss"] = benchmark::Counter(static_cast<double>(ru.ru_maxrss) * 1024, benchmark::Counter::kDefaults,
                                                  benchmark::Counter::kIs1024);
}

// The stream form: the whole table from memory to a sink, as a single pass.
void streamform(benchmark::State& state) {
    const std::string& input = table();
    long long peak = 0;
    std::size_t written = 0;
    for (auto _ : state) {
        memorysource source(input);
        std::istream in(&source);
        countingsink sink;
        std::ostream out(&sink);
        peak = std::max(peak, heapabove([&] {
            rvk::convertcsv(in, out);
        }));
        written = sink.count;
    }
    report(state, input.size(), peak);
    state.counters["outbytes"] = static_cast<double>(written);
}
BENCHMARK(streamform)->Unit(benchmark::kMillisecond);

// The install's form: into memory, with room for all of it.
void memoryform(benchmark::State& state) {
    const std::string& input = table();
    long long peak = 0;
    for (auto _ : state) {
        memorysource source(input);
        std::istream in(&source);
        peak = std::max(peak, heapabove([&] {
            std::string text;
            benchmark::DoNotOptimize(rvk::convertcsv(in, text, std::numeric_limits<std::size_t>::max() - 1));
            benchmark::DoNotOptimize(text.data());
        }));
    }
    report(state, input.size(), peak);
}
BENCHMARK(memoryform)->Unit(benchmark::kMillisecond);

// From a file through a file stream, as the install reads the tester's table.
void fileform(benchmark::State& state) {
    const std::string& input = table();
    char name[] = "/tmp/rvk-convert-bench-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) {
        state.SkipWithError("no temporary file");
        return;
    }
    {
        std::ofstream f(name, std::ios::binary);
        f.write(input.data(), static_cast<std::streamsize>(input.size()));
    }
    long long peak = 0;
    for (auto _ : state) {
        std::ifstream in(name, std::ios::binary);
        countingsink sink;
        std::ostream out(&sink);
        peak = std::max(peak, heapabove([&] {
            rvk::convertcsv(in, out);
        }));
    }
    std::remove(name);
    report(state, input.size(), peak);
}
BENCHMARK(fileform)->Unit(benchmark::kMillisecond);

// A hostile table: one line of 100 MB whose Text never closes its row in time, against the
// default region's room. The memory held must stay near the room, not grow with the line.
void hostileline(benchmark::State& state) {
    static const std::string input = "header\n\"1\",\"UI_1\",\"" + std::string(100u << 20, 'x') + "\",\"SPK\",\"\",\"\"\n";
    long long peak = 0;
    for (auto _ : state) {
        memorysource source(input);
        std::istream in(&source);
        peak = std::max(peak, heapabove([&] {
            std::string text;
            benchmark::DoNotOptimize(rvk::convertcsv(in, text, 1374708));
        }));
    }
    report(state, input.size(), peak);
}
BENCHMARK(hostileline)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
