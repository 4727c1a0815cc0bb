#include "verify/assetdigest.h"

namespace rvk {

void assetdigest::start() {
    reader_.reset();
    state_ = md5state();
    done_ = 0;
    ended_ = false;
    failed_ = false;
    readerror_ = 0;
    started_ = true;
    stamp_ = file_->stamp();
    if (file_->seek(0)) {
        reader_.emplace(*file_, *intr_);
    } else {
        ended_ = true;
        failed_ = true;
    }
}

// The pieces are compressed straight from the buffers they were read into: no copy on the way.
bool assetdigest::step() {
    if (ended_) return false;
    const unsigned char* data = nullptr;
    const std::int64_t got = reader_->next(data);
    if (got <= 0) {
        ended_ = true;
        reader_.reset();
        // The end counts only at the file's length: reads that end before it (a file system that
        // lost its connection, a file cut short meanwhile) left part of the file unread.
        if (got < 0) {
            failed_ = true;
            readerror_ = file_->lastreaderror();
        } else if (done_ < stamp_.length) {
            failed_ = true;
        }
        return false;
    }
    md5update(state_, data, static_cast<std::uint32_t>(got));
    done_ += got;
    return true;
}

void assetdigest::advance(clock& clk, std::uint64_t deadline) {
    if (!started_) start();
    while (!ended_ && clk.ms() < deadline && step()) {}
    // Nothing more is read while the player is at the menu.
    if (reader_) reader_->pause();
}

std::optional<std::string> assetdigest::finish() {
    // Read while the file was held against other installers; anything else that wrote to it
    // since shows in its stamp.
    if (!started_ || file_->stamp() != stamp_) start();
    while (step()) {}
    if (failed_) return std::nullopt;
    return md5hex(state_);
}

}  // namespace rvk
