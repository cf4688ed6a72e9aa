/*
 * Lays out and reads the envelope with fixed offsets. The outer SEQUENCE has a two-byte length,
 * the key OCTET STRING has a one-byte length at offset 4, the data OCTET STRING has a two-byte
 * length right after the key, and the digest OCTET STRING has a one-byte length right after the
 * data. ComputeEnvelopeSizes has to succeed first, because its sizes fix every offset that
 * WriteEnvelopeFraming and the three accessors use. ParseEnvelope recovers the same offsets from
 * the length bytes.
 */
#include "envelope/envelope_format.h"

namespace quillon {
namespace {

constexpr uint8_t kSequence = 0x30;
constexpr uint8_t kOctetString = 0x04;
constexpr uint8_t kOneLengthByte = 0x81;
constexpr uint8_t kTwoLengthBytes = 0x82;

// Offsets of the three elements' contents.
uint32_t KeyOffset() { return 7; }
// Key content ends at 7+k, then 0x04 0x82 and two length bytes take four more, so the data starts
// at 11+k.
uint32_t DataOffset(uint32_t k) { return 11 + k; }
// After the data come 0x04 0x81 and one length byte, so the digest starts at 11+k+c+3.
uint32_t DigestOffset(uint32_t k, uint32_t c) { return 14 + k + c; }

void PutTwoBytes(uint8_t* out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value >> 8);
  out[1] = static_cast<uint8_t>(value);
}

}  // namespace

bool ComputeEnvelopeSizes(uint32_t keySize, uint32_t dataSize, uint32_t digestSize,
                          EnvelopeSizes* sizes) {
  // Zero is refused before it can divide below.
  if (keySize == 0) return false;
  uint64_t k = uint64_t{keySize} + kSm2Overhead;
  // The ciphertext is rounded up to a whole multiple of keySize and always gains at least one
  // extra unit: for a 16-byte key, 20 bytes give 32 and 32 bytes give 48.
  uint64_t c = uint64_t{keySize} * (dataSize / keySize + 1);
  // Example: a 16-byte key, 20 data bytes and a 32-byte digest give k=113, c=32 and
  // b=116+36+35=187, so Total() is 191.
  uint64_t b = (k + 3) + (c + 4) + (uint64_t{digestSize} + 3);
  // k and h must fit their one-byte lengths and c and b their two-byte lengths, which caps keySize
  // at 158.
  if (k > 0xFF || digestSize > 0xFF || c > 0xFFFF || b > 0xFFFF) return false;
  sizes->keyElement = static_cast<uint32_t>(k);
  sizes->dataElement = static_cast<uint32_t>(c);
  sizes->digest = digestSize;
  sizes->body = static_cast<uint32_t>(b);
  return true;
}

void WriteEnvelopeFraming(const EnvelopeSizes& sizes, uint8_t* out) {
  const uint32_t k = sizes.keyElement;
  const uint32_t c = sizes.dataElement;
  out[0] = kSequence;
  out[1] = kTwoLengthBytes;
  PutTwoBytes(out + 2, sizes.body);
  out[4] = kOctetString;
  out[5] = kOneLengthByte;
  out[6] = static_cast<uint8_t>(k);
  // DataOffset minus 4 is the tag of the data element, at 7+k.
  uint8_t* data = out + DataOffset(k) - 4;
  data[0] = kOctetString;
  data[1] = kTwoLengthBytes;
  PutTwoBytes(data + 2, c);
  // DigestOffset minus 3 is the tag of the digest element, at 11+k+c.
  uint8_t* digest = out + DigestOffset(k, c) - 3;
  digest[0] = kOctetString;
  digest[1] = kOneLengthByte;
  digest[2] = static_cast<uint8_t>(sizes.digest);
}

uint8_t* KeyElementAt(const EnvelopeSizes&, uint8_t* envelope) { return envelope + KeyOffset(); }

uint8_t* DataElementAt(const EnvelopeSizes& sizes, uint8_t* envelope) {
  return envelope + DataOffset(sizes.keyElement);
}

uint8_t* DigestElementAt(const EnvelopeSizes& sizes, uint8_t* envelope) {
  return envelope + DigestOffset(sizes.keyElement, sizes.dataElement);
}

ParseResult ParseEnvelope(const uint8_t* envelope, size_t size, EnvelopeView* view) {
  if (size < 2 || envelope[0] != kSequence || envelope[1] != kTwoLengthBytes) {
    return ParseResult::kBadHeader;
  }
  // At least seven bytes are needed before the key length at offset 6 can be read.
  if (size < KeyOffset()) return ParseResult::kMalformed;
  const uint32_t k = envelope[6];
  // The size check guarantees that bytes 9+k and 10+k, the data length, exist.
  if (k < kSm2Overhead || size < DataOffset(k)) return ParseResult::kMalformed;
  const uint32_t c = (uint32_t{envelope[9 + k]} << 8) | envelope[10 + k];
  // This guarantees that byte 13+k+c, the digest length, exists.
  if (size < DigestOffset(k, c)) return ParseResult::kMalformed;
  const uint32_t h = envelope[13 + k + c];
  // The 64-bit comparison keeps the sum from wrapping when size_t is 32 bits wide.
  if (size < uint64_t{DigestOffset(k, c)} + h) return ParseResult::kMalformed;
  view->keyElement = envelope + KeyOffset();
  view->keyElementSize = k;
  view->dataElement = envelope + DataOffset(k);
  view->dataElementSize = c;
  view->digest = envelope + DigestOffset(k, c);
  view->digestSize = h;
  return ParseResult::kOk;
}

}  // namespace quillon
