#include "platform/lookout.h"

#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/quietthread.h"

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
    std::vector<std::optional<std::string>> look(const std::vector<request>& requests, const answerer& answer,
                                                 std::chrono::milliseconds bound) override {
        auto state = std::make_shared<shared>();
        state->results.resize(requests.size());
        state->left = requests.size();
        const auto deadline = std::chrono::steady_clock::now() + bound;
        for (std::size_t i = 0; i < requests.size(); ++i) {
            // The thread's own copies: one left behind outlives the call.
            auto run = [state, i, r = requests[i], answer] {
                std::optional<std::string> found;
                try {
                    if (!holdszero(r)) found = answer(r);
                } catch (...) {}
                const std::lock_guard lock(state->m);
                state->results[i] = std::move(found);
                --state->left;
                state->finished.notify_all();
            };
            if (!startthread(run).letgo()) run();  // no thread to be had: the look is made here, without its bound
        }
        std::unique_lock lock(state->m);
        state->finished.wait_until(lock, deadline, [&] { return state->left == 0; });
        return state->results;
    }
};

}  // namespace

bool holdszero(const lookout::request& r) {
    for (const std::string& field : r)
        if (field.find('\0') != std::string::npos) return true;
    return false;
}

lookout& lookout::threads() {
    static threadlookout l;
    return l;
}

}  // namespace rvk
