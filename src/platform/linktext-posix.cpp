#include "platform/linktext-posix.h"

#include <unistd.h>

namespace rvk {

std::optional<std::string> linktext(const std::string& path) {
    // readlink cuts the text to the room it is given and says nothing of it: a text that fills
    // the room may have been cut, so the room grows until the text leaves some over.
    std::string text(4096, '\0');
    for (;;) {
        const ssize_t n = ::readlink(path.c_str(), text.data(), text.size());
        if (n < 0) return std::nullopt;
        if (static_cast<std::size_t>(n) < text.size()) {
            text.resize(static_cast<std::size_t>(n));
            return text;
        }
        if (text.size() > (1u << 20)) return std::nullopt;
        text.resize(text.size() * 2);
    }
}

std::string ownpath() { return linktext("/proc/self/exe").value_or(std::string()); }

}  // namespace rvk
