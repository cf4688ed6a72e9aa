#include "service/sha1.h"

#include <cstring>

namespace ostrel {
namespace {

inline uint32_t Rotl(uint32_t value, int bits) { return (value << bits) | (value >> (32 - bits)); }

inline uint32_t LoadBigEndian(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

inline uint32_t Choose(uint32_t b, uint32_t c, uint32_t d) { return d ^ (b & (c ^ d)); }
inline uint32_t Parity(uint32_t b, uint32_t c, uint32_t d) { return b ^ c ^ d; }
inline uint32_t Majority(uint32_t b, uint32_t c, uint32_t d) { return (b & c) | (d & (b | c)); }

// The message schedule kept as a rolling window of 16 words: word t lives in
// slot t % 16, so the 80 words never exist at once.
inline uint32_t Schedule(uint32_t* w, int t) {
  const uint32_t next = Rotl(w[(t + 13) & 15] ^ w[(t + 8) & 15] ^ w[(t + 2) & 15] ^ w[t & 15], 1);
  w[t & 15] = next;
  return next;
}

// One round with the variables renamed instead of shifted: the caller rotates
// the roles of a..e across five consecutive calls.
#define SHA1_ROUND(f, k, a, b, c, d, e, word) \
  do {                                        \
    e += Rotl(a, 5) + f(b, c, d) + (k) + (word); \
    b = Rotl(b, 30);                          \
  } while (0)

#define SHA1_FIVE(f, k, t, word)                  \
  SHA1_ROUND(f, k, a, b, c, d, e, word(t));       \
  SHA1_ROUND(f, k, e, a, b, c, d, word(t + 1));   \
  SHA1_ROUND(f, k, d, e, a, b, c, word(t + 2));   \
  SHA1_ROUND(f, k, c, d, e, a, b, word(t + 3));   \
  SHA1_ROUND(f, k, b, c, d, e, a, word(t + 4))

}  // namespace

Sha1::Sha1() : state_{0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u} {}

void Sha1::Block(const uint8_t* block) {
  uint32_t w[16];
  uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3], e = state_[4];
#define SHA1_LOAD(t) (w[t] = LoadBigEndian(block + 4 * (t)))
#define SHA1_NEXT(t) Schedule(w, t)
  SHA1_FIVE(Choose, 0x5A827999u, 0, SHA1_LOAD);
  SHA1_FIVE(Choose, 0x5A827999u, 5, SHA1_LOAD);
  SHA1_FIVE(Choose, 0x5A827999u, 10, SHA1_LOAD);
  SHA1_ROUND(Choose, 0x5A827999u, a, b, c, d, e, SHA1_LOAD(15));
  SHA1_ROUND(Choose, 0x5A827999u, e, a, b, c, d, SHA1_NEXT(16));
  SHA1_ROUND(Choose, 0x5A827999u, d, e, a, b, c, SHA1_NEXT(17));
  SHA1_ROUND(Choose, 0x5A827999u, c, d, e, a, b, SHA1_NEXT(18));
  SHA1_ROUND(Choose, 0x5A827999u, b, c, d, e, a, SHA1_NEXT(19));
  SHA1_FIVE(Parity, 0x6ED9EBA1u, 20, SHA1_NEXT);
  SHA1_FIVE(Parity, 0x6ED9EBA1u, 25, SHA1_NEXT);
  SHA1_FIVE(Parity, 0x6ED9EBA1u, 30, SHA1_NEXT);
  SHA1_FIVE(Parity, 0x6ED9EBA1u, 35, SHA1_NEXT);
  SHA1_FIVE(Majority, 0x8F1BBCDCu, 40, SHA1_NEXT);
  SHA1_FIVE(Majority, 0x8F1BBCDCu, 45, SHA1_NEXT);
  SHA1_FIVE(Majority, 0x8F1BBCDCu, 50, SHA1_NEXT);
  SHA1_FIVE(Majority, 0x8F1BBCDCu, 55, SHA1_NEXT);
  SHA1_FIVE(Parity, 0xCA62C1D6u, 60, SHA1_NEXT);
  SHA1_FIVE(Parity, 0xCA62C1D6u, 65, SHA1_NEXT);
  SHA1_FIVE(Parity, 0xCA62C1D6u, 70, SHA1_NEXT);
  SHA1_FIVE(Parity, 0xCA62C1D6u, 75, SHA1_NEXT);
#undef SHA1_LOAD
#undef SHA1_NEXT
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
  state_[4] += e;
}

#undef SHA1_FIVE
#undef SHA1_ROUND

void Sha1::Update(const void* data, size_t size) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  totalBytes_ += size;
  if (buffered_ > 0) {
    const size_t take = size < sizeof buffer_ - buffered_ ? size : sizeof buffer_ - buffered_;
    std::memcpy(buffer_ + buffered_, bytes, take);
    buffered_ += take;
    bytes += take;
    size -= take;
    if (buffered_ < sizeof buffer_) return;
    Block(buffer_);
    buffered_ = 0;
  }
  // Whole blocks are hashed where they lie; only a tail is kept.
  for (; size >= sizeof buffer_; bytes += sizeof buffer_, size -= sizeof buffer_) Block(bytes);
  std::memcpy(buffer_, bytes, size);
  buffered_ = size;
}

Sha1Digest Sha1::Final() {
  const uint64_t bits = totalBytes_ * 8;
  uint8_t padding[72] = {0x80};
  const size_t zeros = (buffered_ < 56 ? 56 : 120) - buffered_;
  for (int i = 0; i < 8; ++i) padding[zeros + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
  Update(padding, zeros + 8);
  Sha1Digest digest;
  for (int i = 0; i < 20; ++i) digest[i] = static_cast<uint8_t>(state_[i / 4] >> (24 - 8 * (i % 4)));
  return digest;
}

Sha1Digest Sha1Of(const std::string& bytes) {
  Sha1 sha;
  sha.Update(bytes.data(), bytes.size());
  return sha.Final();
}

}  // namespace ostrel
