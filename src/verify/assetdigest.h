// The digest of the held asset file, taken in pieces: as much as time allows while the
// dedication is on the screen, the rest when the check asks for it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/pagebuffer.h"
#include "verify/md5.h"

namespace rvk {

class assetdigest {
public:
    // Of the file opened and held by the caller, read from its start.
    explicit assetdigest(updatefile& file) : file_(&file) {}

    // Digests pieces of the file until the whole file is read or the clock reaches deadline.
    void advance(clock& clk, std::uint64_t deadline);
    // The digest text of the whole file as it is now: what was read before counts only while
    // the file is still the one it was read from (same length and time of change); otherwise it
    // is read again from its start.
    std::string finish();

    // Bytes digested so far.
    std::int64_t done() const { return done_; }

private:
    bool step();  // one piece; false once the file is read to its end
    void start();

    updatefile* file_;
    md5state state_;
    filestamp stamp_;
    std::int64_t done_ = 0;
    bool started_ = false;
    bool ended_ = false;
    std::optional<pagebuffer> buffer_;  // made by the first read
};

}  // namespace rvk
