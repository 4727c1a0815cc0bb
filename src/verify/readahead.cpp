#include "verify/readahead.h"

namespace rvk {

readahead::readahead(inputfile& file) : file_(file) {
    buffers_.reserve(pieces);
    for (std::size_t i = 0; i < pieces; ++i) buffers_.emplace_back(piecesize);
}

readahead::~readahead() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    writable_.notify_one();
    thread_.join();
}

// The lock is let go for the read itself, so that the caller can take and give back pieces
// meanwhile; the buffer being read into is not among the filled ones, so nobody else looks at it.
void readahead::readone(std::unique_lock<std::mutex>& lock) {
    const std::size_t slot = (first_ + filled_) % pieces;
    lock.unlock();
    const std::int64_t got = file_.read(buffers_[slot].data(), piecesize);
    lock.lock();
    if (got > 0) {
        lengths_[slot] = got;
        ++filled_;
    } else {
        last_ = got;
    }
    readable_.notify_one();
}

void readahead::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_ && last_ > 0) {
        if (filled_ == pieces)
            writable_.wait(lock);
        else
            readone(lock);
    }
}

void readahead::start() {
    thread_ = startthread([this] { run(); });
    nothread_ = !thread_.joinable();
}

std::int64_t readahead::next(const unsigned char*& data) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (handedout_) {
        first_ = (first_ + 1) % pieces;
        --filled_;
        handedout_ = false;
        writable_.notify_one();
    }
    if (!thread_.joinable() && !nothread_) start();  // the first call
    if (filled_ == 0 && last_ > 0) {
        if (nothread_)
            readone(lock);
        else
            readable_.wait(lock, [this] { return filled_ > 0 || last_ <= 0; });
    }
    if (filled_ == 0) return last_;
    handedout_ = true;
    data = buffers_[first_].data();
    return lengths_[first_];
}

}  // namespace rvk
