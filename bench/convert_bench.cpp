// Throughput and memory of the tester's-table converter on a generated table of about 100 MB.
//
// Counters: bytes_per_second is input bytes converted per second on one thread; peakheap is the
// most heap the conversion held at once beyond what was allocated before it started (the input
// and output buffers of the benchmark itself are made beforehand and not counted, except where
// the output string is the conversion's own result); maxrss is the process's peak resident size.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <istream>
#include <limits>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

#include "buildconfig.h"
#include "heappeak.h"
#include "support/convertstreams.h"
#include "textpatch/convertcsv.h"

namespace {

using rvkbench::heapabove;
using rvkbench::report;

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

const std::string& table() {
    static const std::string t = rvkbench::testerstable(100u << 20);
    return t;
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
        peak = std::max(peak, heapabove([&] { rvk::test::convertcsv(in, out); }));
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
        peak = std::max(
            peak, heapabove([&] {
                std::string text;
                benchmark::DoNotOptimize(rvk::test::convertcsv(in, text, std::numeric_limits<std::size_t>::max() - 1));
                benchmark::DoNotOptimize(text.data());
            }));
    }
    report(state, input.size(), peak);
}
BENCHMARK(memoryform)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole of 7rvk-convert on the same table in a cached file, writing the game's form to a
// file as a tester does: its wall-clock time against memoryform's is what the program adds to
// the conversion (reading, writing, the report, starting the process).
void program(benchmark::State& state) {
    const std::string& input = table();
    char folder[] = "/tmp/rvk-convert-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string name = std::string(folder) + "/English.csv", output = std::string(folder) + "/out.csv";
    {
        std::ofstream f(name, std::ios::binary);
        f.write(input.data(), static_cast<std::streamsize>(input.size()));
    }
    const std::string command = "'" RVK_CONVERT_PROGRAM "' '" + name + "' '" + output + "' >/dev/null 2>&1";
    for (auto _ : state) {
        const int status = std::system(command.c_str());
        // Exit status 1 is a table test mode would refuse, which the generated one may be: the
        // conversion is whole all the same.
        if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) > 1) {
            state.SkipWithError("7rvk-convert failed");
            break;
        }
    }
    // The game's form it wrote, to be compared with streamform's outbytes.
    std::ifstream written(output, std::ios::binary | std::ios::ate);
    state.counters["outbytes"] = static_cast<double>(written ? static_cast<long long>(written.tellg()) : -1);
    std::remove(output.c_str());
    std::remove(name.c_str());
    rmdir(folder);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}
BENCHMARK(program)->Unit(benchmark::kMillisecond)->UseRealTime();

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
        peak = std::max(peak, heapabove([&] { rvk::test::convertcsv(in, out); }));
    }
    std::remove(name);
    report(state, input.size(), peak);
}
BENCHMARK(fileform)->Unit(benchmark::kMillisecond);

// A hostile table: one line of 100 MB whose Text never closes its row in time, against the
// default region's room. The memory held must stay near the room, not grow with the line.
void hostileline(benchmark::State& state) {
    static const std::string input =
        "header\n\"1\",\"UI_1\",\"" + std::string(100u << 20, 'x') + "\",\"SPK\",\"\",\"\"\n";
    long long peak = 0;
    for (auto _ : state) {
        memorysource source(input);
        std::istream in(&source);
        peak =
            std::max(peak, heapabove([&] {
                         std::string text;
                         benchmark::DoNotOptimize(rvk::test::convertcsv(in, text, RVK_REGION_END - RVK_REGION_START));
                     }));
    }
    report(state, input.size(), peak);
}
BENCHMARK(hostileline)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
