// GBK by iconv, as the console's own conversion of the program's texts takes it.
#include <iconv.h>

#include <algorithm>
#include <string>

#include "platform/showntext-gbk.h"

namespace rvk {
namespace {

std::size_t utf8length(unsigned char lead) { return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

}  // namespace

std::string gbkfromutf8(std::string_view valid) {
    std::string out;
    iconv_t cd = ::iconv_open("GBK", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // No converter on this system: the letters of ASCII, which GBK shares, and '?' for the rest.
        for (std::size_t at = 0; at < valid.size(); at += utf8length(static_cast<unsigned char>(valid[at])))
            out += static_cast<unsigned char>(valid[at]) < 0x80 ? valid[at] : '?';
        return out;
    }
    // One character at a time: after a character it lacks, iconv would go over what it had
    // converted of the rest once more, again for every such character.
    std::string in(valid);
    for (std::size_t at = 0; at < in.size();) {
        const std::size_t n = std::min(in.size() - at, utf8length(static_cast<unsigned char>(in[at])));
        char* from = in.data() + at;
        std::size_t left = n;
        char buf[8];
        char* to = buf;
        std::size_t room = sizeof buf;
        if (::iconv(cd, &from, &left, &to, &room) == static_cast<std::size_t>(-1))
            out += '?';
        else
            out.append(buf, static_cast<std::size_t>(to - buf));
        at += n;
    }
    ::iconv_close(cd);
    return out;
}

}  // namespace rvk
