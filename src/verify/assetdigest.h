// The digest of the held asset file, taken in pieces: as much as time allows while the
// dedication is on the screen, the rest when the check asks for it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/interrupts.h"
#include "verify/md5.h"
#include "verify/readahead.h"

namespace rvk {

class assetdigest {
public:
    // Of the file opened and held by the caller, read from its start, by a thread that is
    // started through intr (see readahead) while the caller's thread hashes.
    assetdigest(updatefile& file, interrupts& intr) : file_(&file), intr_(&intr) {}

    // Digests pieces of the file until the whole file is read or the clock reaches deadline;
    // the reading stops with it.
    void advance(clock& clk, std::uint64_t deadline);
    // The digest text of the whole file as it is now: what was read before counts only while
    // the file is still the one it was read from (same length and time of change); otherwise it
    // is read again from its start. nullopt when the file could not be read whole: a read failed,
    // or the reads ended before the file's length. A digest of part of the file would pass for
    // the digest of another file.
    std::optional<std::string> finish();

    // The file's stamp when the reading that finish's digest covers began: the digest holds for
    // the file as long as its stamp is this one.
    const filestamp& stamp() const { return stamp_; }
    // Bytes digested so far.
    std::int64_t done() const { return done_; }
    // Why finish gave nullopt: the system's error number of the read that failed, 0 when the
    // system gave none or the reads ended early.
    std::int64_t readerror() const { return readerror_; }

private:
    bool step();  // one piece; false once the file is read to its end
    void start();

    updatefile* file_;
    interrupts* intr_;
    md5state state_;
    filestamp stamp_;
    std::int64_t done_ = 0;
    bool started_ = false;
    bool ended_ = false;
    bool failed_ = false;  // the file could not be read whole
    std::int64_t readerror_ = 0;
    std::optional<readahead> reader_;  // while there is more to read
};

}  // namespace rvk
