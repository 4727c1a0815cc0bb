// Code page 936 (GBK), the ANSI code page of Chinese Windows, as a table: what a spreadsheet
// saves a table in there when it is not told to save UTF-8.
#pragma once

#include <cstdint>

namespace rvk {

// The character of a two-byte GBK sequence as a UTF-16 code unit (every one is in the Basic
// Multilingual Plane): gbkunits[lead - 0x81][column of trail]; 0 where nothing is assigned.
extern const std::uint16_t gbkunits[126][190];

// The character of the GBK sequence lead, trail, or 0 when it is none (trail is read only when
// lead begins a two-byte sequence; see gbklength).
inline char32_t gbkchar(unsigned char lead, unsigned char trail) {
    if (lead < 0x80) return lead;
    if (lead == 0x80) return 0x20AC;  // the euro sign, as Windows has it
    if (lead == 0xFF || trail < 0x40 || trail == 0x7F || trail == 0xFF) return 0;
    return gbkunits[lead - 0x81][trail - 0x40 - (trail > 0x7F ? 1 : 0)];
}

// Bytes of the GBK sequence that begins with lead: 2 for 0x81 to 0xFE, else 1.
inline int gbklength(unsigned char lead) { return lead >= 0x81 && lead <= 0xFE ? 2 : 1; }

}  // namespace rvk
