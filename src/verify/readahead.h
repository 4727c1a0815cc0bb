// A file read ahead of the one who digests it: a thread of its own reads the next pieces into a
// few page-aligned buffers while the caller works on the piece it was handed, so that the time
// of the reads hides behind the time of the hashing. Memory stays at pieces * piecesize bytes
// whatever the size of the file.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/files.h"
#include "platform/pagebuffer.h"
#include "platform/quietthread.h"

namespace rvk {

class readahead {
public:
    static constexpr std::size_t pieces = 4;
    static constexpr std::size_t piecesize = std::size_t{1} << 20;

    // Reads file from its current position, on a thread startthread starts (one that takes no
    // interrupt). Nothing is read before the first call of next.
    explicit readahead(inputfile& file);
    // Stops reading ahead and waits for the read under way.
    ~readahead();
    readahead(const readahead&) = delete;
    readahead& operator=(const readahead&) = delete;

    // The next piece of the file, in order: its length, 0 at the end of the file, -1 once a read
    // failed (then again at every call). data points to its bytes, valid until the next call.
    std::int64_t next(const unsigned char*& data);

private:
    void start();  // the reading thread; with none to be had, the caller's thread reads
    void run();
    void readone(std::unique_lock<std::mutex>& lock);  // into the next free buffer

    inputfile& file_;
    std::vector<pagebuffer> buffers_;
    std::int64_t lengths_[pieces] = {};

    std::mutex mutex_;
    std::condition_variable readable_;  // a piece was read, or the reading ended
    std::condition_variable writable_;  // a buffer was given back, or the reader is to stop
    std::size_t first_ = 0;             // the oldest piece read (the one handed out, while it is)
    std::size_t filled_ = 0;            // pieces read and not given back, the one handed out included
    bool handedout_ = false;
    std::int64_t last_ = 1;  // the last read's result: once 0 or -1, nothing more is read
    bool stopping_ = false;
    bool nothread_ = false;  // no second thread to be had: the caller's thread reads
    quietthread thread_;
};

}  // namespace rvk
