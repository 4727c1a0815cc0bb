// Looks side by side within a bound, by this system's lookout and by threads: each answer in
// its place, nothing for a look that does not answer in time or fails, and the caller never
// waits past the bound for one that is slow. The looks are this file's probe answers, which the
// system's lookout has this test program answer as its probes (on POSIX systems).
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/lookout.h"
#include "support/probeanswers.h"

namespace rvk {
namespace {

using namespace std::chrono_literals;
using results = std::vector<std::optional<std::string>>;

// The request's fields after the first, each after its length: what the look was given.
const test::probeanswer echo("echo", [](const lookout::request& r) {
    std::string said;
    for (std::size_t i = 1; i < r.size(); ++i) said += std::to_string(r[i].size()) + ":" + r[i];
    return said;
});
const test::probeanswer zero("zero", [](const lookout::request&) { return std::string("a\0b", 3); });
const test::probeanswer big("big", [](const lookout::request& r) { return std::string(std::stoul(r.at(1)), 'x'); });
const test::probeanswer slow("slow", [](const lookout::request&) {
    std::this_thread::sleep_for(60s);
    return std::string("too late");
});
const test::probeanswer fail("fail", [](const lookout::request&) -> std::string { throw std::runtime_error("no"); });

std::string echoed(const std::vector<std::string>& fields) {
    std::string said;
    for (const std::string& f : fields) said += std::to_string(f.size()) + ":" + f;
    return said;
}

TEST(lookout, EachAnswerComesBackInItsPlaceAndASlowOneIsLeftBehind) {
    for (lookout* l : {&lookout::system(), &lookout::threads()}) {
        // Words a shell would take apart or act on reach the look as they are, each one field.
        const std::vector<std::string> words = {"a b", "$(touch pwned)", "';\"\\", "", "--help", "-", "\n\t"};
        lookout::request said{"echo"};
        said.insert(said.end(), words.begin(), words.end());
        const std::vector<lookout::request> requests = {
            {"echo", "first"},
            {"slow"},
            {"zero"},
            {"fail"},
            {"big", "200000"},  // more than a pipe holds at once
            {"echo"},
            said,
            {"echo", std::string("a\0b", 3)},  // no process's argument can hold it
            {"unknown"},
        };
        const auto start = std::chrono::steady_clock::now();
        // The quick looks have the bound to answer in, however loaded the machine; the slow one
        // would hold the caller for a minute.
        const results got = l->look(requests, test::answerprobed, 5s);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(got, (results{echoed({"first"}), std::nullopt, std::string("a\0b", 3), std::nullopt,
                                std::string(200000, 'x'), "", echoed(words), std::nullopt, std::nullopt}));
        EXPECT_LT(took, 30s) << "waited for the slow look";
        EXPECT_TRUE(l->look({}, test::answerprobed, 1s).empty());
    }
}

// Looks started and ended in quick succession, as the search's two rounds start them: each
// look is made, once, and answers in its place. A thread library that hands one thread's record
// to another as the first ends loses a look now and then (more often on a loaded machine).
TEST(lookout, ManyLooksInARowMakeEveryLookOnce) {
    for (lookout* l : {&lookout::system(), &lookout::threads()}) {
        const std::size_t looks = l == &lookout::system() ? 60 : 400, each = 6;
        std::size_t lost = 0;
        for (std::size_t n = 0; n < looks; ++n) {
            std::vector<lookout::request> requests;
            results expected;
            for (std::size_t i = 0; i < each; ++i) {
                const std::string name = std::to_string(n) + "." + std::to_string(i);
                requests.push_back({"echo", name});
                expected.push_back(echoed({name}));
            }
            // Far longer than any machine takes to start a thread: a look missing at the end is lost.
            if (l->look(requests, test::answerprobed, 1min) != expected) ++lost;
        }
        EXPECT_EQ(lost, 0u) << "looks that lost an answer, of " << looks;
    }
}

}  // namespace
}  // namespace rvk
