#include "verify/assetdigest.h"

namespace rvk {

void assetdigest::start() {
    state_ = md5state();
    done_ = 0;
    ended_ = false;
    started_ = true;
    stamp_ = file_->stamp();
    if (!buffer_) buffer_.emplace(md5readsize);
    // A file whose start cannot be had reads as empty, as a read error would end it.
    if (!file_->seek(0)) ended_ = true;
}

// Large reads land in the buffer that the blocks are compressed from: no copy on the way.
bool assetdigest::step() {
    if (ended_) return false;
    const std::int64_t got = file_->read(buffer_->data(), md5readsize);
    if (got <= 0) {
        ended_ = true;  // the end of the file, or a read error, which ends the digest the same way
        return false;
    }
    md5update(state_, buffer_->data(), static_cast<std::uint32_t>(got));
    done_ += got;
    return true;
}

void assetdigest::advance(clock& clk, std::uint64_t deadline) {
    if (!started_) start();
    while (!ended_ && clk.ms() < deadline && step()) {}
}

std::string assetdigest::finish() {
    // Read while the file was held against other installers; anything else that wrote to it
    // since shows in its stamp.
    if (!started_ || file_->stamp() != stamp_) start();
    while (step()) {}
    return md5hex(state_);
}

}  // namespace rvk
