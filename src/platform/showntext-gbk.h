// Between the portable part of showntext and the system's own code page conversion.
#pragma once

#include <string>
#include <string_view>

namespace rvk {

// valid, whole UTF-8 characters between U+0020 and U+FFFF only, in GBK: "?" for each character
// GBK lacks, one for one, and every character as "?" when the system cannot convert at all.
std::string gbkfromutf8(std::string_view valid);

}  // namespace rvk
