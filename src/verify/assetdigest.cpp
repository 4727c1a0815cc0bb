#include "verify/assetdigest.h"

#include <system_error>

#include "verify/readahead.h"

namespace rvk {

namespace {

// How many times the file is read whole before its digest is given as it is: one that keeps
// changing (an update under way) is refused at the write by its stamp.
constexpr int mostpasses = 3;

}  // namespace

assetdigest::assetdigest(updatefile& file, interrupts& intr) : file_(&file), intr_(&intr) { begin(); }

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
    intr_->beforethread();
    struct restore {
        interrupts& i;
        ~restore() { i.afterthread(); }
    } restored{*intr_};
    try {
        thread_ = std::thread([this] { pass(); });
    } catch (const std::system_error&) {
        // No second thread to be had: the reading is done when the digest is asked for.
        pass();
    }
}

// The pieces are compressed straight from the buffers they were read into: no copy on the way.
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
        readahead reader(*file_, *intr_);
        for (;;) {
            if (stopping_) {
                failed_ = true;  // not read whole; a finish after a stop reads again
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

void assetdigest::join() {
    if (thread_.joinable()) thread_.join();
}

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
