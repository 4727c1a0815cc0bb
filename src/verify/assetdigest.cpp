#include "verify/assetdigest.h"

#include "verify/readahead.h"

namespace rvk {

namespace {

// How many times the file is read whole before its digest is given as it is: one that keeps
// changing (an update under way) is refused at the write by its stamp.
constexpr int mostpasses = 3;

}  // namespace

assetdigest::assetdigest(updatefile& file) : file_(&file) { begin(); }

assetdigest::~assetdigest() {
    stopping_ = true;
    join();
}

void assetdigest::begin() {
    {
        const std::lock_guard lock(m_);
        passended_ = false;
    }
    stopping_ = false;
    done_ = 0;
    thread_ = startthread([this] { pass(); });
    // No second thread to be had: the file is read here and now.
    if (!thread_.joinable()) pass();
}

// The pieces are compressed in the buffers readahead hands out, with no copy of the digest's own.
// (The game file is seen through a thread that watches its disk, watchedfile.h, which reads into a
// buffer of that thread's and copies each piece from there.)
void assetdigest::pass() {
    state_ = md5state();
    failed_ = false;
    readerror_ = 0;
    stamp_ = file_->stamp();
    length_ = stamp_.length;
    std::int64_t done = 0;
    if (!file_->seek(0)) {
        failed_ = true;
    } else {
        readahead reader(*file_);
        for (;;) {
            if (stopping_) {
                failed_ = true;  // not read whole
                break;
            }
            const unsigned char* data = nullptr;
            const std::int64_t got = reader.next(data);
            if (got <= 0) {
                // The end counts only at the file's length: reads that end before it (a file
                // system that lost its connection, a file cut short meanwhile) left part of the
                // file unread.
                if (got < 0) {
                    failed_ = true;
                    readerror_ = file_->lastreaderror();
                } else if (done < stamp_.length) {
                    failed_ = true;
                }
                break;
            }
            md5update(state_, data, static_cast<std::uint32_t>(got));
            done += got;
            done_ = done;
        }
    }
    const std::lock_guard lock(m_);
    passended_ = true;
    ended_.notify_all();
}

void assetdigest::join() { thread_.join(); }

std::optional<std::string> assetdigest::finish(const waiting& onwait, std::chrono::milliseconds every) {
    for (int passes = 1;; ++passes) {
        {
            std::unique_lock lock(m_);
            while (!ended_.wait_for(lock, every, [&] { return passended_; }))
                if (onwait) {
                    lock.unlock();
                    onwait(done_.load(), length_.load());
                    lock.lock();
                }
        }
        join();
        // Read while the file was held against other installers; anything else that wrote to it
        // since shows in its stamp.
        if (passes >= mostpasses || file_->stamp() == stamp_) break;
        begin();
    }
    if (failed_) return std::nullopt;
    return md5hex(state_);
}

}  // namespace rvk
