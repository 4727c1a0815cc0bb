#include "verify/md5.h"

#include <bit>
#include <cstddef>
#include <cstring>

#include "verify/readahead.h"

// The asset file runs to several hundred megabytes and the player waits while it is digested, so
// the compression function is written for speed. MD5 is one long dependency chain: every step
// needs the b of the step before. Per step the chain goes through the auxiliary function, one add,
// the rotation and the add of b; everything else (the message word, the constant, the old a, the
// parts of the auxiliary function that do not involve b) is worked out beside it. Hence:
// - the 64 steps are unrolled, so that constants, word offsets and rotations are immediates;
// - message word plus constant is summed first and kept opaque to the optimiser, which would
//   otherwise fold the constant into an add that sits on the chain;
// - each auxiliary function is arranged so that b enters last;
// - the four chaining words stay in registers across all the whole blocks of one feed, which are
//   compressed straight from the caller's memory.

// The compression function is built for the baseline x86-64 processor whatever the build is given:
// tuned for a newer one, GCC may carry the four chaining words through vector registers, a detour
// on the dependency chain that costs about 40 per cent.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define RVK_SCALAR_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"arch=x86-64\", \"tune=generic\")")
#define RVK_SCALAR_END _Pragma("GCC pop_options")
#else
#define RVK_SCALAR_BEGIN
#define RVK_SCALAR_END
#endif

#if defined(__GNUC__)
#define RVK_INLINE [[gnu::always_inline]] inline
// The value is whatever it was, but the compiler can no longer see through it.
#define RVK_OPAQUE(x) asm("" : "+r"(x))
#else
#define RVK_INLINE inline
#define RVK_OPAQUE(x) (void)0
#endif

namespace rvk {

namespace {

RVK_SCALAR_BEGIN

constexpr std::uint32_t initialchain[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
constexpr char hexdigits[] = "0123456789ABCDEF";
constexpr unsigned char padding[64] = {0x80};

RVK_INLINE std::uint32_t loadword(const unsigned char* p) {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint32_t w;
        std::memcpy(&w, p, 4);
        return w;
    } else {
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    }
}

void storeword(unsigned char* p, std::uint32_t w) {
    p[0] = static_cast<unsigned char>(w);
    p[1] = static_cast<unsigned char>(w >> 8);
    p[2] = static_cast<unsigned char>(w >> 16);
    p[3] = static_cast<unsigned char>(w >> 24);
}

template <int s>
RVK_INLINE std::uint32_t rotl(std::uint32_t x) {
    return (x << s) | (x >> (32 - s));
}

// Message word i of the block plus the step's constant.
template <int i, std::uint32_t k>
RVK_INLINE std::uint32_t wordplus(const unsigned char* p) {
    std::uint32_t t = loadword(p + 4 * std::size_t{i}) + k;
    RVK_OPAQUE(t);
    return t;
}

// One step each of the four rounds: a = b + rotl(a + f(b, c, d) + word + constant, s).
template <int i, std::uint32_t k, int s>
RVK_INLINE void stepf(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, const unsigned char* p) {
    a += wordplus<i, k>(p);
    a += ((c ^ d) & b) ^ d;  // (b & c) | (~b & d)
    a = rotl<s>(a) + b;
}

template <int i, std::uint32_t k, int s>
RVK_INLINE void stepg(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, const unsigned char* p) {
    a += wordplus<i, k>(p);
    a += ~d & c;  // (b & d) | (c & ~d): the two halves never share a bit, so they add
    a += d & b;
    a = rotl<s>(a) + b;
}

template <int i, std::uint32_t k, int s>
RVK_INLINE void steph(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, const unsigned char* p) {
    a += wordplus<i, k>(p);
    a += (c ^ d) ^ b;
    a = rotl<s>(a) + b;
}

template <int i, std::uint32_t k, int s>
RVK_INLINE void stepi(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, const unsigned char* p) {
    a += wordplus<i, k>(p);
    a += (b | ~d) ^ c;
    a = rotl<s>(a) + b;
}

// Compresses blocks whole 64-byte blocks starting at p into chain.
void compress(std::uint32_t chain[4], const unsigned char* p, std::size_t blocks) {
    std::uint32_t a = chain[0], b = chain[1], c = chain[2], d = chain[3];
    for (; blocks != 0; --blocks, p += 64) {
        const std::uint32_t a0 = a, b0 = b, c0 = c, d0 = d;

        stepf<0, 0xd76aa478u, 7>(a, b, c, d, p);
        stepf<1, 0xe8c7b756u, 12>(d, a, b, c, p);
        stepf<2, 0x242070dbu, 17>(c, d, a, b, p);
        stepf<3, 0xc1bdceeeu, 22>(b, c, d, a, p);
        stepf<4, 0xf57c0fafu, 7>(a, b, c, d, p);
        stepf<5, 0x4787c62au, 12>(d, a, b, c, p);
        stepf<6, 0xa8304613u, 17>(c, d, a, b, p);
        stepf<7, 0xfd469501u, 22>(b, c, d, a, p);
        stepf<8, 0x698098d8u, 7>(a, b, c, d, p);
        stepf<9, 0x8b44f7afu, 12>(d, a, b, c, p);
        stepf<10, 0xffff5bb1u, 17>(c, d, a, b, p);
        stepf<11, 0x895cd7beu, 22>(b, c, d, a, p);
        stepf<12, 0x6b901122u, 7>(a, b, c, d, p);
        stepf<13, 0xfd987193u, 12>(d, a, b, c, p);
        stepf<14, 0xa679438eu, 17>(c, d, a, b, p);
        stepf<15, 0x49b40821u, 22>(b, c, d, a, p);

        stepg<1, 0xf61e2562u, 5>(a, b, c, d, p);
        stepg<6, 0xc040b340u, 9>(d, a, b, c, p);
        stepg<11, 0x265e5a51u, 14>(c, d, a, b, p);
        stepg<0, 0xe9b6c7aau, 20>(b, c, d, a, p);
        stepg<5, 0xd62f105du, 5>(a, b, c, d, p);
        stepg<10, 0x02441453u, 9>(d, a, b, c, p);
        stepg<15, 0xd8a1e681u, 14>(c, d, a, b, p);
        stepg<4, 0xe7d3fbc8u, 20>(b, c, d, a, p);
        stepg<9, 0x21e1cde6u, 5>(a, b, c, d, p);
        stepg<14, 0xc33707d6u, 9>(d, a, b, c, p);
        stepg<3, 0xf4d50d87u, 14>(c, d, a, b, p);
        stepg<8, 0x455a14edu, 20>(b, c, d, a, p);
        stepg<13, 0xa9e3e905u, 5>(a, b, c, d, p);
        stepg<2, 0xfcefa3f8u, 9>(d, a, b, c, p);
        stepg<7, 0x676f02d9u, 14>(c, d, a, b, p);
        stepg<12, 0x8d2a4c8au, 20>(b, c, d, a, p);

        steph<5, 0xfffa3942u, 4>(a, b, c, d, p);
        steph<8, 0x8771f681u, 11>(d, a, b, c, p);
        steph<11, 0x6d9d6122u, 16>(c, d, a, b, p);
        steph<14, 0xfde5380cu, 23>(b, c, d, a, p);
        steph<1, 0xa4beea44u, 4>(a, b, c, d, p);
        steph<4, 0x4bdecfa9u, 11>(d, a, b, c, p);
        steph<7, 0xf6bb4b60u, 16>(c, d, a, b, p);
        steph<10, 0xbebfbc70u, 23>(b, c, d, a, p);
        steph<13, 0x289b7ec6u, 4>(a, b, c, d, p);
        steph<0, 0xeaa127fau, 11>(d, a, b, c, p);
        steph<3, 0xd4ef3085u, 16>(c, d, a, b, p);
        steph<6, 0x04881d05u, 23>(b, c, d, a, p);
        steph<9, 0xd9d4d039u, 4>(a, b, c, d, p);
        steph<12, 0xe6db99e5u, 11>(d, a, b, c, p);
        steph<15, 0x1fa27cf8u, 16>(c, d, a, b, p);
        steph<2, 0xc4ac5665u, 23>(b, c, d, a, p);

        stepi<0, 0xf4292244u, 6>(a, b, c, d, p);
        stepi<7, 0x432aff97u, 10>(d, a, b, c, p);
        stepi<14, 0xab9423a7u, 15>(c, d, a, b, p);
        stepi<5, 0xfc93a039u, 21>(b, c, d, a, p);
        stepi<12, 0x655b59c3u, 6>(a, b, c, d, p);
        stepi<3, 0x8f0ccc92u, 10>(d, a, b, c, p);
        stepi<10, 0xffeff47du, 15>(c, d, a, b, p);
        stepi<1, 0x85845dd1u, 21>(b, c, d, a, p);
        stepi<8, 0x6fa87e4fu, 6>(a, b, c, d, p);
        stepi<15, 0xfe2ce6e0u, 10>(d, a, b, c, p);
        stepi<6, 0xa3014314u, 15>(c, d, a, b, p);
        stepi<13, 0x4e0811a1u, 21>(b, c, d, a, p);
        stepi<4, 0xf7537e82u, 6>(a, b, c, d, p);
        stepi<11, 0xbd3af235u, 10>(d, a, b, c, p);
        stepi<2, 0x2ad7d2bbu, 15>(c, d, a, b, p);
        stepi<9, 0xeb86d391u, 21>(b, c, d, a, p);

        a += a0;
        b += b0;
        c += c0;
        d += d0;
    }
    chain[0] = a;
    chain[1] = b;
    chain[2] = c;
    chain[3] = d;
}

RVK_SCALAR_END

}  // namespace

md5state::md5state()
    : chain{initialchain[0], initialchain[1], initialchain[2], initialchain[3]},
      bitcount{0, 0},
      block{},
      digest{},
      finished(false) {}

void md5update(md5state& s, const unsigned char* data, std::uint32_t length) {
    s.finished = false;
    if (length == 0) return;
    std::uint32_t index = (s.bitcount[0] >> 3) & 63;
    const std::uint32_t bits = length << 3;  // the bits that do not fit go to the high word
    s.bitcount[0] += bits;
    if (s.bitcount[0] < bits) ++s.bitcount[1];
    s.bitcount[1] += length >> 29;

    std::uint32_t done = 0;
    const std::uint32_t partlen = 64 - index;
    if (length >= partlen) {
        if (index != 0) {
            std::memcpy(s.block + index, data, partlen);
            compress(s.chain, s.block, 1);
            done = partlen;
        }
        const std::uint32_t whole = (length - done) / 64;
        compress(s.chain, data + done, whole);
        done += whole * 64;
        index = 0;
    }
    std::memcpy(s.block + index, data + done, length - done);
}

void md5final(md5state& s) {
    md5state kept = s;

    unsigned char lengthbytes[8];
    storeword(lengthbytes, s.bitcount[0]);
    storeword(lengthbytes + 4, s.bitcount[1]);
    const std::uint32_t index = (s.bitcount[0] >> 3) & 63;
    md5update(s, padding, index < 56 ? 56 - index : 120 - index);
    md5update(s, lengthbytes, 8);
    for (std::size_t i = 0; i < 4; ++i) storeword(s.digest + 4 * i, s.chain[i]);

    std::memcpy(s.chain, kept.chain, sizeof s.chain);
    std::memcpy(s.bitcount, kept.bitcount, sizeof s.bitcount);
    std::memcpy(s.block, kept.block, sizeof s.block);
}

std::int64_t md5file(md5state& s, inputfile& file) {
    readahead reader(file);
    const unsigned char* data = nullptr;
    std::int64_t fed = 0;
    for (;;) {
        const std::int64_t got = reader.next(data);
        if (got < 0) return -1;
        if (got == 0) return fed;
        md5update(s, data, static_cast<std::uint32_t>(got));
        fed += got;
    }
}

std::string md5hex(md5state& s) {
    if (!s.finished) {
        md5final(s);
        s.finished = true;
    }
    std::string text(32, '0');
    for (std::size_t i = 0; i < 16; ++i) {
        text[2 * i] = hexdigits[s.digest[i] >> 4];
        text[2 * i + 1] = hexdigits[s.digest[i] & 15];
    }
    return text;
}

}  // namespace rvk
