// Looks side by side within a bound, by this system's lookout and by threads: each job's bytes
// in its place, nothing for one that does not return in time or fails, and the caller never
// waits past the bound for one that is slow.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/lookout.h"

namespace rvk {
namespace {

using namespace std::chrono_literals;
using results = std::vector<std::optional<std::string>>;

TEST(lookout, EachJobsBytesComeBackInItsPlaceAndASlowOneIsLeftBehind) {
    for (lookout* l : {&lookout::system(), &lookout::threads()}) {
        const std::string big(200000, 'x');  // more than a pipe holds at once
        std::vector<lookout::job> jobs = {
            [] { return std::string("first"); },
            [] {
                std::this_thread::sleep_for(60s);
                return std::string("too late");
            },
            [] { return std::string("a\0b", 3); },
            []() -> std::string { throw std::runtime_error("no"); },
            [big] { return big; },  // NOLINT(performance-no-automatic-move): a job may be run again
            [] { return std::string(); },
        };
        const auto start = std::chrono::steady_clock::now();
        // The quick jobs have the bound to answer in, however loaded the machine; the slow one
        // would hold the caller for a minute.
        const results got = l->look(jobs, 5s);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(got, (results{"first", std::nullopt, std::string("a\0b", 3), std::nullopt, big, ""}));
        EXPECT_LT(took, 30s) << "waited for the slow job";
        EXPECT_TRUE(l->look({}, 1s).empty());
    }
}

}  // namespace
}  // namespace rvk
