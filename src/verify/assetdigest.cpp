#include "verify/assetdigest.h"

namespace rvk {

void assetdigest::start() {
    reader_.reset();
    state_ = md5state();
    done_ = 0;
    ended_ = false;
    started_ = true;
    stamp_ = file_->stamp();
    // A file whose start cannot be had reads as empty, as a read error would end it.
    if (file_->seek(0))
        reader_.emplace(*file_, *intr_);
    else
        ended_ = true;
}

// The pieces are compressed straight from the buffers they were read into: no copy on the way.
bool assetdigest::step() {
    if (ended_) return false;
    const unsigned char* data = nullptr;
    const std::int64_t got = reader_->next(data);
    if (got <= 0) {
        ended_ = true;  // the end of the file, or a read error, which ends the digest the same way
        reader_.reset();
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

std::string assetdigest::finish() {
    // Read while the file was held against other installers; anything else that wrote to it
    // since shows in its stamp.
    if (!started_ || file_->stamp() != stamp_) start();
    while (step()) {}
    return md5hex(state_);
}

}  // namespace rvk
