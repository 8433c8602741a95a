// SipHash-1-3 with a 128-bit key: one compression round per 8-byte block,
// three finalization rounds. Used to derive shuffle orders.
#pragma once

#include <cstdint>
#include <string_view>

namespace qor {

class SipHasher13 {
  public:
    explicit SipHasher13(std::uint64_t key0 = 0, std::uint64_t key1 = 0);

    void write(std::string_view bytes);
    void write_u64_le(std::uint64_t value);
    std::uint64_t finish() const;

  private:
    void compress(std::uint64_t block);

    std::uint64_t v0_, v1_, v2_, v3_;
    std::uint64_t tail_ = 0;       // bytes not yet forming a whole block
    std::size_t tail_length_ = 0;  // how many bytes `tail_` holds
    std::uint64_t total_length_ = 0;
};

}  // namespace qor
