#include "platform/lookout.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace rvk {
namespace {

// The state of one call, shared with its threads: those left behind keep it alive themselves.
struct shared {
    std::mutex m;
    std::condition_variable finished;
    std::vector<std::optional<std::string>> results;
    std::size_t left = 0;
};

class threadlookout final : public lookout {
public:
    std::vector<std::optional<std::string>> look(std::vector<job> jobs, std::chrono::milliseconds bound) override {
        auto state = std::make_shared<shared>();
        state->results.resize(jobs.size());
        state->left = jobs.size();
        const auto deadline = std::chrono::steady_clock::now() + bound;
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            auto run = [state, i, j = std::move(jobs[i])] {
                std::optional<std::string> r;
                try {
                    r = j();
                } catch (...) {}
                const std::lock_guard lock(state->m);
                state->results[i] = std::move(r);
                --state->left;
                state->finished.notify_all();
            };
            if (!startunjoined(run)) run();  // no thread to be had: the look is made here, without its bound
        }
        std::unique_lock lock(state->m);
        state->finished.wait_until(lock, deadline, [&] { return state->left == 0; });
        return state->results;
    }
};

}  // namespace

lookout& lookout::threads() {
    static threadlookout l;
    return l;
}

}  // namespace rvk
