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

// Threads started and ended in quick succession, as the search's two rounds start them: each
// job runs, once, and answers in its place. A thread library that hands one thread's record to
// another as the first ends loses a job now and then (more often on a loaded machine).
TEST(lookout, ManyLooksInARowRunEveryJobOnce) {
    for (lookout* l : {&lookout::system(), &lookout::threads()}) {
        const std::size_t looks = l == &lookout::system() ? 60 : 400, each = 6;
        std::size_t lost = 0;
        for (std::size_t n = 0; n < looks; ++n) {
            std::vector<lookout::job> jobs;
            results expected;
            for (std::size_t i = 0; i < each; ++i) {
                jobs.push_back([n, i] { return std::to_string(n) + "." + std::to_string(i); });
                expected.push_back(std::to_string(n) + "." + std::to_string(i));
            }
            // Far longer than any machine takes to start a thread: a job missing at the end is lost.
            if (l->look(jobs, 1min) != expected) ++lost;
        }
        EXPECT_EQ(lost, 0u) << "looks that lost a job, of " << looks;
    }
}

}  // namespace
}  // namespace rvk
