#include "platform/consolewriter.h"

#include <cstring>

namespace rvk {

std::size_t wholegbk(const char* p, std::size_t n) {
    // Code page 936: 0x81 to 0xFE lead a two-byte character, every other byte stands alone.
    // Characters are counted from the start, which is always a character boundary.
    std::size_t i = 0;
    while (i < n) {
        const auto b = static_cast<unsigned char>(p[i]);
        const std::size_t len = (b >= 0x81 && b <= 0xFE) ? 2 : 1;
        if (i + len > n) break;
        i += len;
    }
    return i;
}

consolewriter::consolewriter(consolesink& sink) : sink_(sink), astext_(sink.astext()) {
    setp(buf_, buf_ + sizeof buf_);
}

consolewriter::~consolewriter() {
    handover(true);
    sink_.flush();
}

consolewriter::int_type consolewriter::overflow(int_type c) {
    handover(false);
    if (c != traits_type::eof()) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int consolewriter::sync() {
    handover(false);
    sink_.flush();
    return 0;
}

void consolewriter::handover(bool final) {
    const std::size_t n = static_cast<std::size_t>(pptr() - pbase());
    if (!astext_) {
        sink_.writebytes(buf_, n);
        setp(buf_, buf_ + sizeof buf_);
        return;
    }
    const std::size_t whole = final ? n : wholegbk(buf_, n);
    if (whole > 0) sink_.writetext(buf_, whole);
    // At most one lead byte is left; it goes out with its second byte.
    std::memmove(buf_, buf_ + whole, n - whole);
    setp(buf_, buf_ + sizeof buf_);
    pbump(static_cast<int>(n - whole));
}

}  // namespace rvk
