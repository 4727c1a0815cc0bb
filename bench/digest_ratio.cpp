// The whole-file digest against its compression function, measured side by side in one run.
//
// Each round times, in an order that rotates from round to round:
//   core         the compression function fed 1 MiB at a time from one page-aligned buffer, for as
//                many bytes as the file holds (what no reading can beat);
//   installer    the installer's digest of the held file (assetdigest: a reading thread filling
//                page-aligned buffers while this thread hashes), the file watched as the
//                installer watches it (each read on the file's own thread, copied out);
//   unwatched    the same with the file held directly, for what the watch costs;
//   moved search the search of a file in no known state for a text an update moved (its text
//                assets that could be the pack's: the whole file read once more), which a player
//                waits for on top of the digest;
//   tool         md5file, as 7rvk-digest reads it, the same way;
//   one thread   page-aligned reads on the hashing thread itself, no reading thread;
//   misaligned   the same into a buffer 16 bytes past a page, where a large block from the C
//                library's allocator starts (what the digest read into before);
// each hot (the file in the page cache) and cold (the file's pages dropped with
// posix_fadvise(POSIX_FADV_DONTNEED) before the run). A round's ratio is a time over the core's
// time of the same round; the median ratio over the rounds is printed with its lowest and highest.
//
// Usage: digest-ratio [ROUNDS [MIB]]   (default 7 rounds, a 749 MB file like the asset file)
// The file of random bytes is kept at $RVK_BENCH_ASSET (default rvk-digest-ratio.bin beside the
// program, in the build folder: never a fixed name in a shared temporary folder, which another
// user could have taken first).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/pagebuffer.h"
#include "platform/watchedfile.h"
#include "textpatch/gamelayout.h"
#include "textpatch/movedtext.h"
#include "verify/assetdigest.h"
#include "verify/md5.h"
#include "verify/readahead.h"

namespace {

namespace fs = std::filesystem;

// A file of random bytes of exactly size bytes, made once and kept for later runs.
void makefile(const fs::path& path, std::int64_t size) {
    std::error_code ec;
    if (fs::file_size(path, ec) == static_cast<std::uintmax_t>(size)) return;
    std::printf("making %s ...\n", path.c_str());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::mt19937_64 gen(2024);
    std::vector<std::uint64_t> chunk(1 << 17);
    for (std::int64_t left = size; left > 0;) {
        for (auto& w : chunk) w = gen();
        const auto n = static_cast<std::size_t>(std::min(left, static_cast<std::int64_t>(chunk.size() * 8)));
        std::fwrite(chunk.data(), 1, n, f);
        left -= static_cast<std::int64_t>(n);
    }
    std::fflush(f);
    fsync(fileno(f));
    std::fclose(f);
}

// Out of the page cache: the next read of the file comes from the disk.
void evict(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// Into the page cache.
void warm(const fs::path& path) {
    rvk::pagebuffer b(1 << 20);
    const int fd = ::open(path.c_str(), O_RDONLY);
    while (fd >= 0 && ::read(fd, b.data(), b.size()) > 0) {}
    if (fd >= 0) ::close(fd);
}

double seconds(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct variant {
    std::string name;
    bool cold;
    std::function<std::string()> run;  // returns the digest, checked against the others
    std::vector<double> times;
    std::vector<double> ratios;
};

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 7;
    // By default the supported release's asset file as far as a little past its text region.
    const std::int64_t size = argc > 2 ? std::atoll(argv[2]) << 20 : rvk::textregion{}.end + 84;
    const char* named = std::getenv("RVK_BENCH_ASSET");
    const fs::path path = named ? fs::path(named) : fs::absolute(argv[0]).parent_path() / "rvk-digest-ratio.bin";
    makefile(path, size);
    auto files = rvk::filesystem::make(path.parent_path().string());
    const std::string name = path.filename().string();

    rvk::pagebuffer core(1 << 20);
    std::fill(core.data(), core.data() + core.size(), static_cast<unsigned char>(0x5a));
    const auto feedcore = [&] {
        rvk::md5state s;
        for (std::int64_t left = size; left > 0; left -= static_cast<std::int64_t>(core.size()))
            rvk::md5update(s, core.data(),
                           static_cast<std::uint32_t>(std::min(left, static_cast<std::int64_t>(core.size()))));
        return rvk::md5hex(s);
    };
    // As the installer holds the file: watched, every read made on the file's own thread and
    // copied out of its buffer; and the same file held directly, which is what the watch costs.
    const auto watched = [&] {
        rvk::fileerror why;
        return rvk::openwatched(
            [&](rvk::fileerror& failed) {
                auto f = files->openupdate(name);
                if (!f) failed = files->lasterror();
                return f;
            },
            std::chrono::seconds(15), why);
    };
    const auto installer = [&] {
        auto file = watched();
        rvk::assetdigest d(*file);
        return d.finish().value_or("unreadable");
    };
    // The search of a file in no known state for a text an update moved: the whole file read once
    // more through the watched file, looking for the text assets that could be the pack's.
    const auto movedsearch = [&] {
        auto file = watched();
        bool readerror = false;
        const auto places = rvk::textassetsfor(*file, rvk::textregion{}.end - rvk::textregion{}.start, readerror);
        return std::string(readerror ? "unreadable" : places.empty() ? "none" : "some");
    };
    const auto direct = [&] {
        auto file = files->openupdate(name);
        rvk::assetdigest d(*file);
        return d.finish().value_or("unreadable");
    };
    const auto tool = [&] {
        auto file = files->openread(name);
        rvk::md5state s;
        rvk::md5file(s, *file);
        return rvk::md5hex(s);
    };
    // The reads of the hashing thread itself, into a buffer at a page boundary or 16 bytes past.
    constexpr std::size_t piece = rvk::readahead::piecesize;
    rvk::pagebuffer own(piece + rvk::pagebuffer::alignment);
    const auto onethread = [&](std::size_t offset) {
        auto file = files->openread(name);
        unsigned char* at = own.data() + offset;
        rvk::md5state s;
        for (std::int64_t got; (got = file->read(at, piece)) > 0;)
            rvk::md5update(s, at, static_cast<std::uint32_t>(got));
        return rvk::md5hex(s);
    };
    const auto aligned = [&] { return onethread(0); };
    const auto misaligned = [&] { return onethread(16); };

    std::vector<variant> variants = {
        {"installer hot", false, installer, {}, {}},
        {"installer cold", true, installer, {}, {}},
        {"moved search hot", false, movedsearch, {}, {}},
        {"moved search cold", true, movedsearch, {}, {}},
        {"unwatched hot", false, direct, {}, {}},
        {"unwatched cold", true, direct, {}, {}},
        {"tool hot", false, tool, {}, {}},
        {"tool cold", true, tool, {}, {}},
        {"one thread hot", false, aligned, {}, {}},
        {"one thread cold", true, aligned, {}, {}},
        {"misaligned hot", false, misaligned, {}, {}},
    };
    // All three read the same bytes before their times mean anything.
    warm(path);
    const std::string want = tool();
    if (installer() != want || direct() != want || aligned() != want || misaligned() != want) {
        std::fprintf(stderr, "the digests of the file differ\n");
        return 1;
    }
    std::vector<double> coretimes;
    std::printf("%lld bytes, %d rounds\n", static_cast<long long>(size), rounds);
    for (int r = 0; r < rounds; ++r) {
        double coretime = 0;
        std::vector<double> round(variants.size());
        // The core first, last or in between, as the round's turn comes.
        const std::size_t slots = variants.size() + 1;
        for (std::size_t j = 0; j < slots; ++j) {
            const std::size_t i = (j + static_cast<std::size_t>(r)) % slots;
            if (i == variants.size()) {
                coretime = seconds([&] { feedcore(); });
                continue;
            }
            variant& v = variants[i];
            if (v.cold)
                evict(path);
            else
                warm(path);
            round[i] = seconds([&] { v.run(); });
        }
        coretimes.push_back(coretime);
        for (std::size_t i = 0; i < variants.size(); ++i) {
            variants[i].times.push_back(round[i]);
            variants[i].ratios.push_back(round[i] / coretime);
        }
    }
    std::printf("  %-16s %8.3f s\n", "core", median(coretimes));
    for (variant& v : variants) {
        std::printf("  %-16s %8.3f s   ratio to core %.3f (%.3f to %.3f)\n", v.name.c_str(), median(v.times),
                    median(v.ratios), *std::min_element(v.ratios.begin(), v.ratios.end()),
                    *std::max_element(v.ratios.begin(), v.ratios.end()));
    }
    return 0;
}
