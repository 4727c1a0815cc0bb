// The digest of bytes in memory, fed at once: what a file of those bytes must digest to.
#pragma once

#include <cstdint>
#include <string>

#include "verify/md5.h"

namespace rvk::test {

inline std::string digestof(const std::string& bytes) {
    md5state s;
    md5update(s, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()));
    return md5hex(s);
}

}  // namespace rvk::test
