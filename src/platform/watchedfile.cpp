#include "platform/watchedfile.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/quietthread.h"

namespace rvk {
namespace {

// What a call gave back.
struct answer {
    std::int64_t n = -1;      // a length, the bytes read or put
    std::int64_t number = 0;  // the system's error of a read or a write that failed
    filestamp stamp;
    fileerror why;
    bool ok = false;
};

// What the caller and the file's thread share. The thread keeps it alive itself, and a call
// leaves what it gives back here, never in the caller's own variables: a thread left behind on a
// disk that never answers touches only what is its own.
struct shared {
    std::mutex m;
    std::condition_variable asked, answered;
    std::function<void()> call;  // the call to make; empty once it is taken
    bool made = true;            // the last call has come back
    bool ending = false;         // the file is let go: the thread closes it and ends
    std::unique_ptr<updatefile> file;
    answer back;
    // Reads land here and are copied out: a read left behind may write into it long after.
    std::vector<char> piece;
};

void serve(const std::shared_ptr<shared>& s) {
    std::unique_lock lock(s->m);
    for (;;) {
        s->asked.wait(lock, [&] { return s->call || s->ending; });
        if (s->call) {
            std::function<void()> call = std::move(s->call);
            s->call = nullptr;
            lock.unlock();
            call();
            lock.lock();
            s->made = true;
            s->answered.notify_all();
            continue;
        }
        // Closed here, on the thread that may wait on the disk.
        std::unique_ptr<updatefile> file = std::move(s->file);
        lock.unlock();
        file.reset();
        return;
    }
}

// Callers take their turns in the order they came: the digest's reader, which asks again the
// moment its read is back, must not keep the main thread (a look for the game's holders at the
// choice) waiting behind it.
class turns {
public:
    explicit turns(turnswatch told) : told_(std::move(told)) {}
    void lock() {
        std::unique_lock lock(m_);
        const std::uint64_t mine = next_++;
        tell();
        turn_.wait(lock, [&] { return serving_ == mine; });
    }
    void unlock() {
        const std::lock_guard lock(m_);
        ++serving_;
        tell();
        turn_.notify_all();
    }

private:
    void tell() {
        if (told_) told_(next_ - serving_);
    }

    std::mutex m_;
    std::condition_variable turn_;
    std::uint64_t next_ = 0, serving_ = 0;
    const turnswatch told_;
};

class watched final : public updatefile {
public:
    watched(std::shared_ptr<shared> s, std::chrono::milliseconds bound, turnswatch told)
        : s_(std::move(s)), bound_(bound), calling_(std::move(told)) {}
    ~watched() override {
        // A file that answers is closed before this returns, as a file read directly would be:
        // the next installer finds it free. One whose disk stopped answering is left to its
        // thread.
        const std::lock_guard turn(calling_);
        run(true, [s = s_.get()] { s->file.reset(); });
        const std::lock_guard lock(s_->m);
        s_->ending = true;
        s_->asked.notify_all();
    }
    watched(const watched&) = delete;
    watched& operator=(const watched&) = delete;

    bool stalled() const override { return stalled_; }

    std::int64_t length() override {
        const std::lock_guard turn(calling_);
        const answer* a = run(true, [s = s_.get()] { s->back.n = s->file ? s->file->length() : -1; });
        return a ? a->n : -1;
    }
    std::int64_t read(void* data, std::size_t n) override {
        const std::lock_guard turn(calling_);
        const answer* a = run(true, [s = s_.get(), n] {
            if (s->piece.size() < n) s->piece.resize(n);
            s->back.n = s->file ? s->file->read(s->piece.data(), n) : -1;
            s->back.number = s->back.n < 0 && s->file ? s->file->lastreaderror() : 0;
        });
        if (!a) return readfailed(0);
        if (a->n < 0) return readfailed(a->number);
        std::memcpy(data, s_->piece.data(), static_cast<std::size_t>(a->n));
        return a->n;
    }
    filestamp stamp() override {
        const std::lock_guard turn(calling_);
        const answer* a = run(true, [s = s_.get()] {
            if (s->file) s->back.stamp = s->file->stamp();
        });
        return a ? a->stamp : filestamp{};
    }
    bool seek(std::int64_t offset) override {
        const std::lock_guard turn(calling_);
        const answer* a = run(true, [s = s_.get(), offset] { s->back.ok = s->file && s->file->seek(offset); });
        return a && a->ok;
    }
    bool startwrite() override {
        const std::lock_guard turn(calling_);
        const answer* a = run(true, [s = s_.get()] {
            s->back.ok = s->file && s->file->startwrite();
            if (!s->back.ok) s->back.why = s->file ? s->file->lasterror() : fileerror{filecause::other, 0};
        });
        if (!a) {
            lasterror_ = {filecause::stalled, 0};
            return false;
        }
        if (!a->ok) lasterror_ = a->why;
        return a->ok;
    }
    fileerror lasterror() const override { return lasterror_; }
    fileerror holder() override {
        const std::lock_guard turn(calling_);
        const answer* a = run(true, [s = s_.get()] {
            if (s->file) s->back.why = s->file->holder();
        });
        return a ? a->why : fileerror{};
    }
    // The writes wait as long as the disk takes: once bytes are on their way, what the region
    // holds is only known when they are through. (So the caller's bytes are never left with the
    // thread.)
    std::size_t write(const void* data, std::size_t n) override {
        const std::lock_guard turn(calling_);
        const answer* a = run(false, [s = s_.get(), data, n] {
            s->back.n = s->file ? static_cast<std::int64_t>(s->file->write(data, n)) : 0;
            s->back.number = static_cast<std::size_t>(s->back.n) < n && s->file ? s->file->lastwriteerror() : 0;
        });
        if (!a) return writefailed(0, 0);
        const auto put = static_cast<std::size_t>(a->n);
        return put < n ? writefailed(put, a->number) : put;
    }
    bool flush() override {
        const std::lock_guard turn(calling_);
        const answer* a = run(false, [s = s_.get()] { s->back.ok = s->file && s->file->flush(); });
        return a && a->ok;
    }
    bool close() override {
        const std::lock_guard turn(calling_);
        const answer* a = run(true, [s = s_.get()] { s->back.ok = s->file && s->file->close(); });
        return a && a->ok;
    }

private:
    // Makes call on the file's thread and waits for it, within bound_ when bounded, else as long
    // as it takes: what it gave back, or null once the file has stalled (nothing is called then).
    // Callers on several threads (the digest's reader, the main thread) take their turns: each
    // call holds calling_ from its start until it has taken what the call gave back.
    const answer* run(bool bounded, std::function<void()> call) {
        if (stalled_) return nullptr;
        std::unique_lock lock(s_->m);
        s_->back = {};
        s_->call = std::move(call);
        s_->made = false;
        s_->asked.notify_all();
        const auto made = [&] { return s_->made; };
        if (!bounded)
            s_->answered.wait(lock, made);
        else if (!s_->answered.wait_for(lock, bound_, made))
            stalled_ = true;
        return stalled_ ? nullptr : &s_->back;
    }

    std::shared_ptr<shared> s_;
    std::chrono::milliseconds bound_;
    fileerror lasterror_;
    turns calling_;
    std::atomic<bool> stalled_{false};
};

}  // namespace

std::unique_ptr<updatefile> openwatched(const fileopener& open, std::chrono::milliseconds bound, fileerror& why,
                                        turnswatch told) {
    auto s = std::make_shared<shared>();
    // The open is the thread's first call.
    s->made = false;
    s->call = [s = s.get(), open] { s->file = open(s->back.why); };
    if (!startthread([s] { serve(s); }).letgo()) {
        // No thread to be had: the file is opened and used as it is, without a watch.
        return open(why);
    }
    std::unique_lock lock(s->m);
    const bool made = s->answered.wait_for(lock, bound, [&] { return s->made; });
    why = !made ? fileerror{filecause::stalled, 0} : s->file ? fileerror{} : s->back.why;
    if (made && s->file) {
        lock.unlock();
        return std::make_unique<watched>(std::move(s), bound, std::move(told));
    }
    // Taken up by the thread once the open comes back, if ever: it closes what it opened.
    s->ending = true;
    s->asked.notify_all();
    return nullptr;
}

}  // namespace rvk
