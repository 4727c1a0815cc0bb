// Test mode's memory: the peak heap of a whole test-mode install (the tester's table converted in
// memory, written into a large region of a real asset file and read back) against the size of the
// converted table and the region's room. The table is read once and converted into memory the
// size of the room, a quarter larger than the converted table here; the zero fill and the
// read-back go in pieces of a few megabytes.
//   cmake --build build/native --target testmode-bench && build/native/bench/testmode-bench
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "heappeak.h"
#include "platform/files.h"
#include "platform/interrupts.h"
#include "support/convertstreams.h"
#include "support/gameasset.h"
#include "support/testinstall.h"
#include "textpatch/convertcsv.h"
#include "textpatch/textregion.h"

namespace {

// Counts no interrupt: the benchmark measures the install alone.
class nointerrupts final : public rvk::interrupts {
public:
    void hold() override {}
    void release() override {}
};

// A game folder with the tester's table of about inputbytes and an asset file whose region, a
// quarter larger than the converted table, begins with the game's table header.
struct folder {
    std::filesystem::path root;
    std::size_t converted = 0;
    rvk::textregion region;

    explicit folder(std::size_t inputbytes) {
        root =
            std::filesystem::temp_directory_path() / ("rvk-testmode-bench-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(root / "Data");
        std::filesystem::create_directories(root / "7rvktest");
        {
            const std::string table = rvkbench::testerstable(inputbytes);
            std::ofstream(root / "7rvktest" / "English.csv", std::ios::binary)
                .write(table.data(), static_cast<std::streamsize>(table.size()));
            std::istringstream in(table);
            std::ostringstream out;
            rvk::test::convertcsv(in, out);
            converted = out.str().size();
        }
        region = {4096, 4096 + static_cast<std::int64_t>(converted + converted / 4)};
        const auto asset = root / "Data" / "sharedassets0.assets";
        { std::ofstream create(asset, std::ios::binary); }
        std::filesystem::resize_file(asset, static_cast<std::uintmax_t>(region.end + 4096));
        std::fstream f(asset, std::ios::binary | std::ios::in | std::ios::out);
        // The engine's record of the text asset's length before it, as test mode checks.
        const auto length = static_cast<std::uint32_t>(region.end - region.start);
        f.seekp(region.start - 4);
        f << rvk::test::lengthrecord(length);
        f << rvk::tableheader;
    }
    ~folder() { std::filesystem::remove_all(root); }
};

void install(benchmark::State& state) {
    folder game(static_cast<std::size_t>(state.range(0)));
    auto fs = rvk::filesystem::make(game.root.string());
    nointerrupts intr;
    long long peak = 0;
    for (auto _ : state) {
        peak = std::max(
            peak, rvkbench::heapabove([&] { rvk::test::installfromcsv(rvk::testtablepath, game.region, *fs, intr); }));
    }
    rvkbench::report(state, static_cast<std::size_t>(state.range(0)), peak);
    state.counters["converted"] = benchmark::Counter(static_cast<double>(game.converted), benchmark::Counter::kDefaults,
                                                     benchmark::Counter::kIs1024);
    state.counters["peak/converted"] = static_cast<double>(peak) / static_cast<double>(game.converted);
    state.counters["peak/room"] = static_cast<double>(peak) / static_cast<double>(game.region.end - game.region.start);
}
BENCHMARK(install)->Arg(64 << 20)->Arg(512 << 20)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
