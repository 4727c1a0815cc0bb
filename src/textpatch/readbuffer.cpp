/*
 * Allocates and frees raw byte buffers on page boundaries.
 */
#include "textpatch/readbuffer.h"

#include <new>

namespace rvk {

namespace {
constexpr std::align_val_t page{4096};
}

// Memory from aligned new must be deleted with the same alignment.
void readbufferfree::operator()(char* p) const { ::operator delete[](p, page); }

readbuffer makereadbuffer(std::size_t n) { return readbuffer(static_cast<char*>(::operator new[](n, page))); }

}  // namespace rvk
