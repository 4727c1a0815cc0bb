// Letter case as the installer compares names and answers: the ASCII letters alone have a case;
// every other byte (a UTF-8 sequence's among them) stands for itself.
#pragma once

#include <algorithm>
#include <string_view>

namespace rvk {

inline char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline bool sameignoringcase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace rvk
