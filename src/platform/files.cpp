// What every file system shares.
#include "platform/files.h"

namespace rvk {

bool readexact(inputfile& file, void* data, std::size_t n) {
    auto p = static_cast<char*>(data);
    while (n > 0) {
        const std::int64_t got = file.read(p, n);
        if (got <= 0) return false;
        p += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace rvk
