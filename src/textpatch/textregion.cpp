#include "textpatch/textregion.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "errortype.h"

namespace rvk {

namespace {

// Zero bytes come from one buffer of this size; a longer fill is written in several pieces. The
// read-back compares pieces of the same size, so a large table needs no second copy of itself.
constexpr std::size_t zerobuffer = 2000000;

// A read of the file before the write failed, or the reads ended before the file's length:
// told as the disk's or the file system's failure, with the system's number, as the digest's is.
errortype unreadable(updatefile& file) {
    if (file.stalled()) return {errorcode::gamefilestalled};
    return {errorcode::gamefileunreadable, file.lastreaderror()};
}

// Whether the region begins with a text table: the header line every table the installer writes
// begins with, ended by CR LF (the embedded tables) or LF (converted ones). A region half written
// by an earlier run begins with it too, so the repair by a restore still finds it.
// Raises notatable when it does not, gamefileunreadable when the region cannot be read.
void checktable(updatefile& file, const textregion& region) {
    if (!roomforheader(region)) throw errortype{errorcode::notatable};
    std::string head(tablecolumns.size() + 1, '\0');
    if (!file.seek(region.start)) throw errortype{errorcode::gamefile};
    if (!readexact(file, head.data(), head.size())) throw unreadable(file);
    if (std::string_view(head).substr(0, tablecolumns.size()) != tablecolumns ||
        (head.back() != '\r' && head.back() != '\n'))
        throw errortype{errorcode::notatable};
}

// Every piece of the region from at on, n bytes, read back and handed to check.
template <class checkfn>
bool readback(updatefile& file, std::int64_t at, std::int64_t n, checkfn check) {
    if (!file.seek(at)) return false;
    std::vector<char> piece(static_cast<std::size_t>(std::min<std::int64_t>(n, zerobuffer)));
    for (std::int64_t done = 0; done < n;) {
        const std::size_t size = static_cast<std::size_t>(std::min<std::int64_t>(n - done, zerobuffer));
        if (!readexact(file, piece.data(), size) || !check(done, std::string_view(piece.data(), size))) return false;
        done += static_cast<std::int64_t>(size);
    }
    return true;
}

}  // namespace

errortype assetfailure(const fileerror& why) {
    switch (why.cause) {
    case filecause::missing: return {errorcode::gamefilemissing, why.number};
    case filecause::inuse: return {errorcode::gamefileinuse, why.number, why.holder};
    case filecause::denied: return {errorcode::gamefiledenied, why.number, why.path};
    case filecause::readonly: return {errorcode::gamefilereadonly, why.number, why.path};
    case filecause::replaced: return {errorcode::gamefilechanged, why.number};
    case filecause::stalled: return {errorcode::gamefilestalled};
    default: return {errorcode::gamefile};
    }
}

std::unique_ptr<updatefile> openasset(filesystem& fs) {
    auto file = fs.openupdate(assetpath);
    if (!file) throw assetfailure(fs.lasterror());
    return file;
}

void checkroom(updatefile& file, const textregion& region, std::uint64_t textsize) {
    if (!regioninside(region, file.length())) throw errortype{errorcode::regionoutside};
    if (textsize > regionroom(region)) throw errortype{errorcode::texttoolong};
}

void checktextasset(updatefile& file, const textregion& region, std::int32_t misfit) {
    checkroom(file, region, 0);
    if (region.start < static_cast<std::int64_t>(recordbytes)) throw errortype{misfit, -1};
    unsigned char record[recordbytes];
    if (!file.seek(region.start - static_cast<std::int64_t>(recordbytes))) throw errortype{errorcode::gamefile};
    if (!readexact(file, record, sizeof record)) throw unreadable(file);
    const std::uint32_t length = recordlength(record);
    if (!fitsrecord(region, length)) {
        char end[24];
        std::snprintf(end, sizeof end, "0x%llx", static_cast<unsigned long long>(recordend(region.start, length)));
        throw errortype{misfit, length, end};
    }
    checktable(file, region);
}

void writeregion(updatefile& file, const textregion& region, std::string_view text, interrupts& intr,
                 const checkedfile& checked) {
    beforewrite(file, [&] {
        checkroom(file, region, text.size());
        checktable(file, region);
        if (!file.startwrite()) throw assetfailure(file.lasterror());
        // What was checked (a digest, a record, the player's answer) holds only for the file as it
        // was then: a game update that rewrote it in place meanwhile, however long the player took
        // to answer, shows in its stamp. Write access is had by now, so no other installer can
        // change it after this; what a digest cannot prove is proved again from the bytes.
        if (file.stamp() != checked.stamp) throw errortype{errorcode::gamefilechanged};
        if (checked.misfit != 0) checktextasset(file, region, checked.misfit);
        if (!file.seek(region.start)) throw errortype{errorcode::gamefile};
    });
    const std::int64_t fill = region.end - region.start - static_cast<std::int64_t>(text.size());

    // From the first byte on, the region is either whole or reported as partly written.
    holdinterrupts held(intr);
    const std::size_t put = file.write(text.data(), text.size());
    // Nothing reached the file: it is as it was, and the player hears why (a full disk, say).
    if (put == 0 && !text.empty()) throw errortype{errorcode::gamefileunwritten, file.lastwriteerror()};
    if (put != text.size()) throw errortype{errorcode::partwritten, file.lastwriteerror()};
    {
        std::vector<char> zeros(static_cast<std::size_t>(std::min<std::int64_t>(fill, zerobuffer)), '\0');
        for (std::int64_t left = fill; left > 0;) {
            std::size_t piece = static_cast<std::size_t>(std::min<std::int64_t>(left, zerobuffer));
            if (file.write(zeros.data(), piece) != piece)
                throw errortype{errorcode::partwritten, file.lastwriteerror()};
            left -= static_cast<std::int64_t>(piece);
        }
    }
    if (!file.flush()) throw errortype{errorcode::partwritten};

    // The write is only reported done once the region reads back as written. The read goes through
    // the system's cache, so it proves what the file now holds for every reader, not the platter.
    const bool same = readback(file, region.start, static_cast<std::int64_t>(text.size()),
                               [&](std::int64_t at, std::string_view got) {
                                   return got == text.substr(static_cast<std::size_t>(at), got.size());
                               }) &&
                      readback(file, region.start + static_cast<std::int64_t>(text.size()), fill,
                               [](std::int64_t, std::string_view got) {
                                   return std::all_of(got.begin(), got.end(), [](char c) { return c == 0; });
                               });
    if (!same || !file.close()) throw errortype{errorcode::partwritten};
}

}  // namespace rvk
