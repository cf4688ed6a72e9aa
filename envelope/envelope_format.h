// The digital envelope's binary form: one BER SEQUENCE of three OCTET
// STRINGs (the SM2-encrypted symmetric key, the SM4-encrypted data and the
// SM3 digest of the data), each with a fixed length form.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quillon {

constexpr uint32_t kGeneratedKeySize = 16;
constexpr uint32_t kSm2Overhead = 97;  // SM2 ciphertext minus plaintext

struct EnvelopeSizes {
  uint32_t keyElement;   // K: SM2 ciphertext of the symmetric key
  uint32_t dataElement;  // C: padded SM4 ciphertext
  uint32_t digest;       // H
  uint32_t body;         // B: what the SEQUENCE length counts
  uint32_t Total() const { return body + 4; }
};

// Sizes for a symmetric key of `keySize` bytes sealing `dataSize` bytes.
// False when they do not fit the format's one- and two-byte lengths.
bool ComputeEnvelopeSizes(uint32_t keySize, uint32_t dataSize, uint32_t digestSize,
                          EnvelopeSizes* sizes);

// Writes the framing around the three elements, which the caller has
// already placed at their offsets in `out` (Total() bytes).
void WriteEnvelopeFraming(const EnvelopeSizes& sizes, uint8_t* out);
uint8_t* KeyElementAt(const EnvelopeSizes& sizes, uint8_t* envelope);
uint8_t* DataElementAt(const EnvelopeSizes& sizes, uint8_t* envelope);
uint8_t* DigestElementAt(const EnvelopeSizes& sizes, uint8_t* envelope);

struct EnvelopeView {
  const uint8_t* keyElement;
  uint32_t keyElementSize;
  const uint8_t* dataElement;
  uint32_t dataElementSize;
  const uint8_t* digest;
  uint32_t digestSize;
};

enum class ParseResult { kOk, kBadHeader, kMalformed };

// Reads the element lengths from their fixed positions. The tag and length
// form bytes other than the leading 0x30 0x82 are not checked; lengths that
// point past the end, or a key element too short to hold an SM2
// ciphertext, are kMalformed.
ParseResult ParseEnvelope(const uint8_t* envelope, size_t size, EnvelopeView* view);

}  // namespace quillon
