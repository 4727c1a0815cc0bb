// The digest of the held asset file, taken from the moment the file is held: on a thread of its
// own, through the dedication and the menu, so that the player waits after the choice only for
// what is left of it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/quietthread.h"
#include "verify/md5.h"

namespace rvk {

class assetdigest {
public:
    // Starts digesting the file opened and held by the caller, from its start, on a thread of
    // its own with a reading thread of its own (see readahead) while it hashes, both started by
    // startthread (so that they take no interrupt). The file must outlive this.
    explicit assetdigest(updatefile& file);
    // Stops the reading after the piece under way and waits for it.
    ~assetdigest();
    assetdigest(const assetdigest&) = delete;
    assetdigest& operator=(const assetdigest&) = delete;

    // Called while finish waits, every so often: the bytes digested so far and the file's length.
    using waiting = std::function<void(std::int64_t done, std::int64_t length)>;

    // The digest text of the whole file as it is now: what was read counts only while the file
    // is still the one it was read from (same stamp); otherwise it is read again from its start
    // (a few times at most: a file that keeps changing keeps the stamp of the last reading, which
    // the write then finds changed). nullopt when the file could not be read whole: a read
    // failed, or the reads ended before the file's length. A digest of part of the file would
    // pass for the digest of another file. While it waits, onwait is called every `every`.
    std::optional<std::string> finish(const waiting& onwait = {},
                                      std::chrono::milliseconds every = std::chrono::milliseconds(250));

    // The file's stamp when the reading that finish's digest covers began: the digest holds for
    // the file as long as its stamp is this one.
    const filestamp& stamp() const { return stamp_; }
    // Bytes digested so far by the reading under way (any thread may ask).
    std::int64_t done() const { return done_.load(); }
    // Why finish gave nullopt: the system's error number of the read that failed, 0 when the
    // system gave none or the reads ended early.
    std::int64_t readerror() const { return readerror_; }

private:
    void begin();  // a reading from the file's start, on the digest's thread
    void pass();   // the digest's thread: one reading of the whole file
    void join();

    updatefile* file_;
    quietthread thread_;
    std::mutex m_;
    std::condition_variable ended_;
    bool passended_ = false;  // the reading under way has ended (under m_)
    std::atomic<bool> stopping_{false};
    std::atomic<std::int64_t> done_{0};
    std::atomic<std::int64_t> length_{-1};  // the file's, as the reading under way found it
    // Written by the digest's thread, read once it has been joined.
    md5state state_;
    filestamp stamp_;
    bool failed_ = false;  // the file could not be read whole
    std::int64_t readerror_ = 0;
};

}  // namespace rvk
