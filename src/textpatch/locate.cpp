#include "textpatch/locate.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>

#include "platform/pagebuffer.h"
#include "textpatch/gamelayout.h"

namespace rvk {

namespace {

// Pieces of 4 MiB: large enough that the system's reads, not the calls, take the time.
constexpr std::size_t piece = std::size_t{4} << 20;

}  // namespace

locateresult locatetext(inputfile& file, const piecesread& read) {
    const std::string_view columns = tablecolumns;
    // A place is the record (4 bytes), the columns and the line end after them: the bytes kept
    // from one piece for the next, so that a place split between two pieces is still seen.
    const std::size_t overlap = recordbytes + columns.size();
    const std::int64_t length = file.length();
    const std::boyer_moore_horspool_searcher search(columns.begin(), columns.end());

    locateresult r;
    // The reads go to a page boundary; the bytes kept from the last piece stand right before it.
    const pagebuffer buffer(pagebuffer::alignment + piece);
    char* const page = reinterpret_cast<char*>(buffer.data()) + pagebuffer::alignment;
    std::size_t held = 0;     // bytes before page kept from the last piece
    std::int64_t offset = 0;  // the file offset of page - held
    for (bool end = false; !end;) {
        const std::int64_t got = file.read(page, piece);
        if (got < 0) r.readerror = true;
        if (read && got > 0) read(reinterpret_cast<const unsigned char*>(page), static_cast<std::size_t>(got));
        end = got <= 0;
        char* const data = page - held;
        const std::size_t size = held + static_cast<std::size_t>(std::max<std::int64_t>(got, 0));
        // A place wholly in [data, data + size): its line end must be there too, except at the end.
        const char* const stop = data + size;
        for (const char* p = data + recordbytes;;) {
            p = std::search(p, stop, search);
            if (p == stop) break;
            const std::size_t at = static_cast<std::size_t>(p - data);
            if (at + columns.size() == size && !end) break;  // its line end comes with the next piece
            const char after = at + columns.size() < size ? p[columns.size()] : '\0';
            if (after == '\r' || after == '\n') {
                const std::uint32_t n = recordlength(reinterpret_cast<const unsigned char*>(p - recordbytes));
                const std::int64_t start = offset + static_cast<std::int64_t>(at);
                const textregion region{start, recordend(start, n)};
                if (n > columns.size() && (length < 0 || region.end <= length)) {
                    ++r.count;
                    if (r.found.size() < locateresult::kept) r.found.push_back(region);
                }
            }
            ++p;
        }
        // Keep the last bytes, in which a place may begin that ends in the next piece.
        const std::size_t keep = std::min(size, overlap);
        std::memmove(page - keep, data + size - keep, keep);
        offset += static_cast<std::int64_t>(size - keep);
        held = keep;
    }
    return r;
}

}  // namespace rvk
