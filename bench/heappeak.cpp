/*
 * Replaces the global new and delete so that heapnow follows the bytes currently requested through
 * them and heappeak the highest total since heapabove last reset it. Each block carries its size
 * just before the address handed out, which lets the delete side subtract exactly what was added.
 * The rest turns a measured peak into benchmark counters and builds the input table. Memory taken
 * from malloc directly is not counted.
 */
#include "heappeak.h"
#include "support/gameasset.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace rvkbench {

std::atomic<long long> heapnow{0};
std::atomic<long long> heappeak{0};

// The 16 bytes in front hold the size and keep malloc's 16-byte alignment for the caller; they are
// left out of the count.
void* take(std::size_t n) {
    void* p = std::malloc(n + 16);
    if (!p) throw std::bad_alloc();
    *static_cast<std::size_t*>(p) = n;
    long long now = heapnow += static_cast<long long>(n);
    long long peak = heappeak.load();
    // A failed exchange reloads peak, so with now at 300 and another thread having just stored 350
    // the loop ends without lowering it.
    while (now > peak && !heappeak.compare_exchange_weak(peak, now)) {}
    return static_cast<char*>(p) + 16;
}

// Aligned blocks (the readers' page buffers): the size and the block malloc gave just before them.
void* takealigned(std::size_t n, std::align_val_t a) {
    const std::size_t align = std::max<std::size_t>(static_cast<std::size_t>(a), 16);
    char* base = static_cast<char*>(std::malloc(n + align + 16));
    if (!base) throw std::bad_alloc();
    // Skips 16 bytes for the two header slots, then pads to the boundary: with align 4096 and base
    // + 16 at remainder 32, the padding is 4064. It is at most align - 1, which the allocation's
    // extra room covers.
    char* p = base + 16 + (align - reinterpret_cast<std::uintptr_t>(base + 16) % align) % align;
    reinterpret_cast<std::size_t*>(p)[-1] = n;
    reinterpret_cast<char**>(p)[-2] = base;
    long long now = heapnow += static_cast<long long>(n);
    long long peak = heappeak.load();
    while (now > peak && !heappeak.compare_exchange_weak(peak, now)) {}
    return p;
}

// Pairs only with takealigned: here the slot 16 bytes before p holds malloc's pointer, where give
// expects the size.
void givealigned(void* p) {
    if (!p) return;
    heapnow -= static_cast<long long>(static_cast<std::size_t*>(p)[-1]);
    std::free(static_cast<char**>(p)[-2]);
}

void give(void* p) {
    if (!p) return;
    char* base = static_cast<char*>(p) - 16;
    heapnow -= static_cast<long long>(*reinterpret_cast<std::size_t*>(base));
    std::free(base);
}

void report(benchmark::State& state, std::size_t inputbytes, long long peak) {
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(inputbytes));
    state.counters["peakheap"] =
        benchmark::Counter(static_cast<double>(peak), benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    // Linux gives ru_maxrss in KiB, hence the factor; it covers the whole process so far, not just
    // this benchmark.
    state.counters["maxrss"] = benchmark::Counter(static_cast<double>(ru.ru_maxrss) * 1024,
                                                  benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
}

std::string testerstable(std::size_t bytes) {
    std::string t = "\xEF\xBB\xBF" + rvk::test::quotednames + "\r\n";
    // A fixed seed makes the same table on every run, as long as the order of the draws stays the
    // same.
    std::uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    const char* words[] = {"\xE4\xBD\xA0\xE5\xA5\xBD",
                           "\xE4\xB8\x96\xE7\x95\x8C",
                           "\xEF\xBC\x8C",
                           "\"\"",
                           ",",
                           "Tarvessa",
                           "\\n",
                           " ",
                           "\xE5\x91\x8A\xE8\xAF\x89\xE6\x88\x91"};
    // The last row starts below bytes and its text is at most 47 words of 9 bytes, so the spare
    // 4096 avoids a regrowth.
    t.reserve(bytes + 4096);
    for (std::size_t n = 0; t.size() < bytes; ++n) {
        const std::string id = std::to_string(n);
        const std::uint32_t kind = next() % 5;
        std::string text;
        for (std::uint32_t w = 8 + next() % 40; w > 0; --w) text += words[next() % 9];
        if (kind < 3)
            t += "\"" + id + "\",\"ID_CORE_VO_" + id + "\",\"" + text + "\",\"\",\"\",\"\"\r\n";
        else if (kind == 3)
            t += "\"" + id + "\",\"DLG_LINE_" + id + "\",\"" + text + "\",\"CHAR_HERO\",\"VO_GROUP\",\"vo_" + id +
                 ".wav\"\r\n";
        else
            t += "\"" + id + "\",\"UI_TEXT_" + id + "\",\"" + text + "\",\"\",\"\",\"\"\r\n";
    }
    return t;
}

}  // namespace rvkbench

void* operator new(std::size_t n) { return rvkbench::take(n); }
void* operator new[](std::size_t n) { return rvkbench::take(n); }
void operator delete(void* p) noexcept { rvkbench::give(p); }
void operator delete[](void* p) noexcept { rvkbench::give(p); }
void operator delete(void* p, std::size_t) noexcept { rvkbench::give(p); }
void operator delete[](void* p, std::size_t) noexcept { rvkbench::give(p); }
void* operator new(std::size_t n, std::align_val_t a) { return rvkbench::takealigned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return rvkbench::takealigned(n, a); }
void operator delete(void* p, std::align_val_t) noexcept { rvkbench::givealigned(p); }
void operator delete[](void* p, std::align_val_t) noexcept { rvkbench::givealigned(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { rvkbench::givealigned(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { rvkbench::givealigned(p); }
