// Buffers for reading files in large pieces, aligned to a memory page so that a read can be
// handed whole pages. Made in one place, so that a shared page buffer can take its place.
#pragma once

#include <cstddef>
#include <memory>

namespace rvk {

struct readbufferfree {
    void operator()(char* p) const;
};
using readbuffer = std::unique_ptr<char[], readbufferfree>;

// n bytes, not cleared, at an address that is a multiple of 4096.
readbuffer makereadbuffer(std::size_t n);

}  // namespace rvk
