// The stored output the tests compare with: the GBK bytes of tests/golden.
#pragma once

#include <string>

#include "support/fakes.h"

namespace rvk::test {

// The bytes stored under a name below tests/golden, without its ".gbk": "dedication",
// "texts/done".
inline std::string golden(const std::string& name) {
    return readfile(std::string(RVK_GOLDEN_DIR) + "/" + name + ".gbk");
}

}  // namespace rvk::test
