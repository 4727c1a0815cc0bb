// The read buffer starts at a page boundary whatever its size, and all of it is usable.
#include "platform/pagebuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {

bool onpage(const unsigned char* p) { return reinterpret_cast<std::uintptr_t>(p) % rvk::pagebuffer::alignment == 0; }

TEST(pagebuffer, StartsAtAPageBoundaryForEverySize) {
    // Small sizes come from the allocator's heap, large ones from blocks mapped on their own, where
    // the allocator's own header puts the bytes just past a page.
    for (std::size_t size : {std::size_t{1}, std::size_t{64}, std::size_t{4095}, std::size_t{4096}, std::size_t{4097},
                             std::size_t{1} << 20, (std::size_t{1} << 20) + 16, std::size_t{32} << 20}) {
        // Several at once, so that no two of them can share an accident of the allocator.
        std::vector<rvk::pagebuffer> held;
        for (int i = 0; i < 4; ++i) {
            held.emplace_back(size);
            const rvk::pagebuffer& b = held.back();
            ASSERT_NE(b.data(), nullptr);
            EXPECT_TRUE(onpage(b.data())) << size << " bytes at " << static_cast<const void*>(b.data());
            EXPECT_EQ(b.size(), size);
            // Every byte is the buffer's own (the sanitizer build sees a write past its end).
            std::memset(b.data(), 0xa5, size);
            EXPECT_EQ(b.data()[size - 1], 0xa5);
        }
    }
}

TEST(pagebuffer, MovesItsBytesAndLeavesNothingBehind) {
    rvk::pagebuffer a(8192);
    unsigned char* bytes = a.data();
    rvk::pagebuffer b(std::move(a));
    EXPECT_EQ(b.data(), bytes);
    EXPECT_EQ(b.size(), 8192u);
    EXPECT_EQ(a.data(), nullptr);  // NOLINT(bugprone-use-after-move): what a move leaves is the point
    EXPECT_EQ(a.size(), 0u);

    rvk::pagebuffer c(16);
    c = std::move(b);
    EXPECT_EQ(c.data(), bytes);
    EXPECT_EQ(c.size(), 8192u);
    EXPECT_EQ(b.size(), 0u);  // NOLINT(bugprone-use-after-move): what a move leaves is the point
}

}  // namespace
