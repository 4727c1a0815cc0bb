// MD5 message digest (RFC 1321) of data fed in pieces, and of a whole file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/files.h"

namespace rvk {

// The running state of one digest. Owns no memory; copy it freely.
struct md5state {
    std::uint32_t chain[4];     // A, B, C, D
    std::uint32_t bitcount[2];  // bits fed so far, modulo 2^64, low word first
    unsigned char block[64];    // the first (bitcount / 8) % 64 bytes: fed but not yet compressed
    unsigned char digest[16];   // the digest last computed by md5final
    bool finished;              // digest covers everything fed so far
    md5state();
};

// Feeds length bytes; any length, zero included.
void md5update(md5state& s, const unsigned char* data, std::uint32_t length);

// Computes digest from everything fed so far. The running state is kept, so more data may follow.
void md5final(md5state& s);

// Feeds a file from its position to its end, read ahead on a second thread (see readahead) that
// is started as any other: for a program that takes no interrupts of its own. Returns the number
// of bytes fed, or -1 when a read failed first: the digest then covers what was read up to the
// failure.
std::int64_t md5file(md5state& s, inputfile& file);

// The digest of everything fed so far as 32 upper-case hexadecimal digits.
std::string md5hex(md5state& s);

}  // namespace rvk
