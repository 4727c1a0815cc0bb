// The one way this system starts a thread of its own: one that never takes an interrupt from
// outside (interrupts.h), which are the main thread's, so that the hold around the write holds
// them all. On POSIX systems every signal but a fault of the thread's own is blocked in it; on
// Windows the console's events come on a thread of the system's, never on one of these.
#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace rvk {

// A thread startthread started, owned like a file: its owner's end waits for it to end, unless it
// was let go. Holds no thread when the system had none to give, once joined, or once let go.
class quietthread {
public:
    quietthread() = default;
    ~quietthread() { join(); }
    quietthread(quietthread&&) noexcept = default;
    // Waits for the thread held before, then takes the other's.
    quietthread& operator=(quietthread&& other) noexcept {
        if (this != &other) {
            join();
            running_ = std::move(other.running_);
        }
        return *this;
    }
    quietthread(const quietthread&) = delete;
    quietthread& operator=(const quietthread&) = delete;

    // Whether a thread is held: one that join would wait for.
    bool joinable() const { return running_ != nullptr; }
    // Waits for the thread to end; nothing when none is held.
    void join();
    // Lets the thread go: nobody waits for it, and it ends on its own or with the process. False
    // when none was held. (MinGW's POSIX threads lose a thread now and then when one is detached
    // as it ends, another being started: on Windows a thread of the system's own carries the body.)
    bool letgo();

    struct running;  // each system's record of the thread, made and let go by its own source

private:
    friend quietthread startthread(std::function<void()> body);
    // Shared for the deleter it keeps from where the record is made, the one place its type is
    // whole: never shared with another owner.
    explicit quietthread(std::shared_ptr<running> r) : running_(std::move(r)) {}

    std::shared_ptr<running> running_;
};

// Starts body on a thread of its own that takes no interrupt; a quietthread that holds none, body
// not called, when the system has no thread to give. An exception that leaves body ends the
// process, as one that leaves a std::thread's does.
quietthread startthread(std::function<void()> body);

}  // namespace rvk
