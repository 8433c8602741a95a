/*
 * Computes a 64-bit SipHash-1-3 incrementally, with one round per eight-byte block and three at
 * the end. Input gathers in a tail word that is mixed into the four state words whenever it fills,
 * so how the bytes are split across writes does not change the result.
 */
#include "cli/siphash.hpp"

#include <bit>

namespace qor {
namespace {

void sip_round(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3) {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
}

}  // namespace

SipHasher13::SipHasher13(std::uint64_t key0, std::uint64_t key1)
    : v0_(key0 ^ 0x736f6d6570736575ULL),
      v1_(key1 ^ 0x646f72616e646f6dULL),
      v2_(key0 ^ 0x6c7967656e657261ULL),
      v3_(key1 ^ 0x7465646279746573ULL) {}

void SipHasher13::compress(std::uint64_t block) {
    v3_ ^= block;
    sip_round(v0_, v1_, v2_, v3_);
    v0_ ^= block;
}

void SipHasher13::write(std::string_view bytes) {
    total_length_ += bytes.size();
    for (const char c : bytes) {
        // Going through unsigned char keeps a byte such as 0xff from sign-extending over the
        // higher bytes of the tail.
        tail_ |= static_cast<std::uint64_t>(static_cast<unsigned char>(c)) << (8 * tail_length_);
        if (++tail_length_ == 8) {
            compress(tail_);
            tail_ = 0;
            tail_length_ = 0;
        }
    }
}

void SipHasher13::write_u64_le(std::uint64_t value) {
    char bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<char>(value >> (8 * i));
    write(std::string_view(bytes, 8));
}

// Works on copies of the state, so more bytes can be written afterwards.
std::uint64_t SipHasher13::finish() const {
    std::uint64_t v0 = v0_, v1 = v1_, v2 = v2_, v3 = v3_;
    // At most seven tail bytes are pending, which leaves the top byte free for the length modulo
    // 256: after nine bytes it holds 9, above a single tail byte.
    const std::uint64_t last = ((total_length_ & 0xff) << 56) | tail_;
    v3 ^= last;
    sip_round(v0, v1, v2, v3);
    v0 ^= last;
    v2 ^= 0xff;
    for (int i = 0; i < 3; ++i)
        sip_round(v0, v1, v2, v3);
    return v0 ^ v1 ^ v2 ^ v3;
}

}  // namespace qor
