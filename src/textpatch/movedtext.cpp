#include "textpatch/movedtext.h"

#include <algorithm>
#include <string>

#include "textpatch/locate.h"
#include "textpatch/textregion.h"

namespace rvk {

namespace {

// The region's bytes are compared piece by piece, as they are read.
constexpr std::size_t piece = std::size_t{1} << 20;

enum class holds { english, installed, other, unreadable };

// What the region of room bytes from start holds: the English table at its start, or the
// Chinese table followed by zero bytes to its end.
holds whatisat(updatefile& file, std::int64_t start, std::int64_t room, std::string_view english,
               std::string_view chinese) {
    if (!file.seek(start)) return holds::unreadable;
    bool isenglish = english.size() <= static_cast<std::size_t>(room);
    bool isinstalled = chinese.size() <= static_cast<std::size_t>(room);
    std::string bytes(piece, '\0');
    for (std::int64_t at = 0; at < room && (isenglish || isinstalled);) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(room - at, piece));
        if (!readexact(file, bytes.data(), n)) return holds::unreadable;
        const std::string_view got(bytes.data(), n);
        const auto offset = static_cast<std::size_t>(at);
        // The English table must be there; what follows it (the engine's padding) is not the pack's.
        if (isenglish && offset < english.size()) {
            const std::size_t k = std::min(n, english.size() - offset);
            isenglish = got.substr(0, k) == english.substr(offset, k);
        }
        if (isinstalled) {
            const std::size_t k = offset < chinese.size() ? std::min(n, chinese.size() - offset) : 0;
            isinstalled =
                (k == 0 || got.substr(0, k) == chinese.substr(offset, k)) &&
                std::all_of(got.begin() + static_cast<std::ptrdiff_t>(k), got.end(), [](char c) { return c == 0; });
        }
        at += static_cast<std::int64_t>(n);
        if (isenglish && !isinstalled && offset + n >= english.size()) break;
    }
    return isenglish ? holds::english : isinstalled ? holds::installed : holds::other;
}

}  // namespace

std::vector<textregion> textassetsfor(updatefile& file, std::int64_t room, bool& readerror, const piecesread& read) {
    std::vector<textregion> places;
    readerror = !file.seek(0);
    if (readerror) return places;
    const locateresult located = locatetext(file, read);
    readerror = located.readerror;
    // More text assets than the look keeps: another place of the pack's text could be among those
    // not kept, so none is taken.
    if (located.count > located.found.size()) return places;
    const std::int64_t length = file.length();
    for (const textregion& asset : located.found) {
        const textregion region{asset.start, asset.start + room};
        if (!regioninside(region, length)) continue;
        // The region must be the asset as the engine keeps it: its length record fits it.
        unsigned char record[recordbytes];
        if (!file.seek(asset.start - static_cast<std::int64_t>(recordbytes)) ||
            !readexact(file, record, sizeof record)) {
            readerror = true;
            continue;
        }
        if (fitsrecord(region, recordlength(record))) places.push_back(region);
    }
    return places;
}

packtexts packtextsamong(updatefile& file, const std::vector<textregion>& places, std::string_view english,
                         std::string_view chinese, std::int64_t room) {
    packtexts found;
    for (const textregion& region : places) {
        // Of the English table's length, as the engine records it.
        unsigned char record[recordbytes];
        if (!file.seek(region.start - static_cast<std::int64_t>(recordbytes)) ||
            !readexact(file, record, sizeof record)) {
            found.readerror = true;
            continue;
        }
        if (recordlength(record) != english.size()) continue;
        switch (whatisat(file, region.start, room, english, chinese)) {
        case holds::english: found.english.push_back(region); break;
        case holds::installed: found.installed.push_back(region); break;
        case holds::unreadable: found.readerror = true; break;
        case holds::other: break;
        }
    }
    return found;
}

packtexts findpacktexts(updatefile& file, std::string_view english, std::string_view chinese, std::int64_t room) {
    bool readerror = false;
    const std::vector<textregion> places = textassetsfor(file, room, readerror);
    packtexts found = packtextsamong(file, places, english, chinese, room);
    found.readerror = found.readerror || readerror;
    return found;
}

}  // namespace rvk
