// What every file system shares: the stream over an opened file.
#include "platform/files.h"

#include <cstring>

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

inputstream::inputstream(inputfile& file) : std::istream(nullptr), buf_(file) { rdbuf(&buf_); }

inputstream::buffer::int_type inputstream::buffer::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    std::int64_t got = failed ? -1 : file.read(data, sizeof data);
    if (got < 0) failed = true;
    if (got <= 0) return traits_type::eof();
    setg(data, data, data + got);
    return traits_type::to_int_type(*gptr());
}

// Large reads go straight into the reader's memory, past the buffer.
std::streamsize inputstream::buffer::xsgetn(char* s, std::streamsize n) {
    std::streamsize done = 0;
    while (done < n) {
        const std::streamsize held = egptr() - gptr();
        if (held > 0) {
            const std::streamsize take = held < n - done ? held : n - done;
            std::memcpy(s + done, gptr(), static_cast<std::size_t>(take));
            gbump(static_cast<int>(take));
            done += take;
            continue;
        }
        if (failed) break;
        if (n - done < static_cast<std::streamsize>(sizeof data)) {
            if (underflow() == traits_type::eof()) break;
            continue;
        }
        const std::int64_t got = file.read(s + done, static_cast<std::size_t>(n - done));
        if (got < 0) failed = true;
        if (got <= 0) break;
        done += got;
    }
    return done;
}

}  // namespace rvk
