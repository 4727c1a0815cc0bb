// Where a program runs, against the game's folder: its own files and folders below it count, a
// neighbour whose name only begins the same does not, and letter case never matters. And the
// write's wait for a holder that lets go, on a clock of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/holders-win32.h"

namespace rvk {
namespace {

struct placecase {
    const wchar_t* folder;
    const wchar_t* path;
    bool inside;
};

TEST(holders, AProgramRunsInTheGamesFolderOnlyBelowIt) {
    const std::vector<placecase> cases = {
        {L"C:\\Games\\Tarvessa", L"C:\\Games\\Tarvessa\\Tarvessa.exe", true},
        {L"C:\\Games\\Tarvessa", L"C:\\Games\\Tarvessa\\MonoBleedingEdge\\EmbedRuntime\\crash.exe", true},
        {L"C:\\Games\\Tarvessa\\", L"C:\\Games\\Tarvessa\\Tarvessa.exe", true},
        // A neighbour that only begins with the folder's name, and the folder above.
        {L"C:\\Games\\Tarvessa", L"C:\\Games\\Tarvessa2\\Tarvessa.exe", false},
        {L"C:\\Games\\Tarvessa", L"C:\\Games\\Tarvessa.exe", false},
        {L"C:\\Games\\Tarvessa", L"C:\\Games\\steam.exe", false},
        {L"C:\\Games\\Tarvessa", L"C:\\Games\\Tarvessa", false},
        {L"C:\\Games\\Tarvessa", L"C:\\Games\\Tarvessa\\", false},
        {L"C:\\Games\\Tarvessa", L"D:\\Games\\Tarvessa\\Tarvessa.exe", false},
        // Letter case, as Windows compares names, beyond ASCII too.
        {L"c:\\games\\tarvessa", L"C:\\GAMES\\TARVESSA\\Tarvessa.exe", true},
        {L"C:\\Spiele\\\u00c9t\u00e9\\Tarvessa", L"C:\\spiele\\\u00e9T\u00c9\\TARVESSA\\t.exe", true},
        {L"C:\\\u0418\u0433\u0440\u044b\\Tarvessa", L"C:\\\u0438\u0413\u0420\u042b\\tarvessa\\t.exe", true},
        {L"C:\\\u6e38\u620f\\Tarvessa", L"C:\\\u6e38\u620f\\Tarvessa\\Tarvessa.exe", true},
        {L"C:\\\u6e38\u620f\\Tarvessa", L"C:\\\u6e38\u4e50\\Tarvessa\\Tarvessa.exe", false},
        // The long-path form is the same place; on a share the host and share count as well.
        {L"\\\\?\\C:\\Games\\Tarvessa", L"C:\\Games\\Tarvessa\\Tarvessa.exe", true},
        {L"C:\\Games\\Tarvessa", L"\\\\?\\c:\\games\\tarvessa\\Tarvessa.exe", true},
        {L"\\\\?\\UNC\\nas\\games\\Tarvessa", L"\\\\NAS\\Games\\Tarvessa\\Tarvessa.exe", true},
        {L"\\\\nas\\games\\Tarvessa", L"\\\\nas2\\games\\Tarvessa\\Tarvessa.exe", false},
        // A game at a drive's root has every program of that drive below it.
        {L"D:\\", L"D:\\Tarvessa.exe", true},
        {L"", L"C:\\Games\\Tarvessa\\Tarvessa.exe", false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(liesin(cases[i].folder, cases[i].path), cases[i].inside) << "case " << i;
}

// A file held until freeat (ms on the test's clock) and tries that take trycost each: whether
// the write takes it, and the clock when the wait is over. The wait itself is about 2 s, its
// steps 25 ms: a virus scanner's look at a file is waited out, a game's hold is not.
struct waitcase {
    const char* what;
    std::uint64_t freeat;
    std::uint64_t trycost;
    bool taken;
    std::uint64_t endsfrom, endsby;
};

TEST(holders, AHolderThatLetsGoWithinTheWaitIsWaitedFor) {
    constexpr std::uint64_t never = std::numeric_limits<std::uint64_t>::max();
    const std::vector<waitcase> cases = {
        {"free at once: one try, no sleep", 0, 0, true, 0, 0},
        {"goes after a second", 1000, 0, true, 1000, 1025},
        {"goes right before the limit: the try at the limit takes it", 1990, 0, true, 2000, 2000},
        {"goes just after the limit", 2010, 0, false, 2000, 2000},
        {"never goes", never, 0, false, 2000, 2000},
        // The limit is time, not a number of tries: a try that itself takes long counts.
        {"slow tries", never, 700, false, 2000, 2200},
        {"slow tries, the third finds it free", 1000, 700, true, 2150, 2150},
    };
    for (const waitcase& c : cases) {
        std::uint64_t clock = 0, tries = 0;
        std::uint32_t longest = 0;
        bool sleptpast = false;
        const bool taken = waitwhileheld(
            [&] {
                ++tries;
                const bool held = clock < c.freeat;
                clock += c.trycost;
                return held;
            },
            [&] { return clock; },
            [&](std::uint32_t ms) {
                clock += ms;
                longest = std::max(longest, ms);
                sleptpast = sleptpast || clock > 2000;
            });
        EXPECT_EQ(taken, c.taken) << c.what;
        EXPECT_GE(clock, c.endsfrom) << c.what;
        EXPECT_LE(clock, c.endsby) << c.what;
        EXPECT_LE(longest, 25u) << c.what << ": short sleeps";
        EXPECT_FALSE(sleptpast) << c.what << ": slept past the limit";
        if (c.freeat == 0) {
            EXPECT_EQ(tries, 1u) << c.what;
        }
    }
}

}  // namespace
}  // namespace rvk
