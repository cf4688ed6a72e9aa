/*
 * Exercises the nine exports through the table from BindQuillon, so the same tests run against the
 * linked code or the DLL. Most tests follow the calling pattern of a null output buffer to learn
 * the capacity, then a second call with that capacity. Envelopes sealed here are opened with the
 * built-in private key, and the expected sizes are derived from the layout: a 7-byte header, a
 * 113-byte key element for a 16-byte key, a 4-byte data header with the data padded to whole
 * 16-byte blocks, and a 3-byte header before a 32-byte digest.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "envelope/tests/quillon_binding.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kFailure = -1;

Bytes Sequence(size_t size) {
  Bytes bytes(size);
  // Bytes are i*7+3 truncated to eight bits: deterministic and not constant, so a misplaced byte
  // shows up in comparisons.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  return bytes;
}

class QuillonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    api_ = BindQuillon();
    ASSERT_NE(api_, nullptr) << "Quillon could not be bound";
  }

  const QuillonApi& q() const { return *api_; }

  // Seals through the size query and a second call, as the service does.
  std::string Seal(const Bytes& data, const uint8_t* key = nullptr, uint32_t keyLen = 0,
                   const uint8_t* publicKey = nullptr, uint32_t publicKeyLen = 0) {
    uint32_t size = 0;
    EXPECT_EQ(q().gmEnvelopePacked(publicKey, publicKeyLen, key, keyLen, data.data(), Size(data), nullptr, &size), 0);
    // The extra character leaves room for the terminator the call writes after the text; len is
    // passed as the queried capacity.
    std::string text(size + 1, '\0');
    uint32_t len = size;
    int rc = q().gmEnvelopePacked(publicKey, publicKeyLen, key, keyLen, data.data(), Size(data), &text[0], &len);
    EXPECT_EQ(rc, 0);
    if (rc != 0) return std::string();
    // The query answers more than the text needs: 360 for a 350-character envelope.
    EXPECT_LE(len + 1, size);
    EXPECT_EQ(text[len], '\0');
    text.resize(len);
    return text;
  }

  int Open(const std::string& text, Bytes* data) {
    Bytes key = PrivateKey();
    uint32_t len = static_cast<uint32_t>(text.size());
    // The capacity offered is exactly the text length, the smallest one that is not treated as a
    // size query (see SmallOpeningBufferAnswersTheSizeQuery).
    data->assign(text.size() + 1, 0);
    int rc = q().gmEnvelopeUnpacked(key.data(), Size(key), text.data(), Size(text), data->data(), &len);
    if (rc == 0) data->resize(len);
    return rc;
  }

  Bytes PrivateKey() {
    Bytes key(32);
    uint32_t len = 32;
    EXPECT_EQ(q().getAsymmetricalPrivateKey(key.data(), &len, QUILLON_KEY_TYPE_SM2), 0);
    return key;
  }

  Bytes PublicKey() {
    Bytes key(64);
    uint32_t len = 64;
    EXPECT_EQ(q().getAsymmetricalPublicKey(key.data(), &len, QUILLON_KEY_TYPE_SM2), 0);
    return key;
  }

  template <typename C>
  static uint32_t Size(const C& c) {
    return static_cast<uint32_t>(c.size());
  }

  // The hexadecimal text of the data element of an envelope sealed with a
  // 16-byte key (key element 113 bytes).
  static std::string DataElement(const std::string& envelope, size_t dataSize) {
    // The data is padded to the next whole block, with a full block added when it is already a
    // multiple: 20 bytes give 32, 16 give 32.
    const size_t c = 16 * (dataSize / 16 + 1);
    // The data element starts after the 7 header bytes, the 113 key bytes and its own 4 header
    // bytes, at byte 124, which is character 248.
    return envelope.substr(2 * (7 + 113 + 4), 2 * c);
  }

 private:
  const QuillonApi* api_ = nullptr;
};

TEST_F(QuillonTest, EmptyDataMakesTheSmallestEnvelope) {
  uint32_t size = 0;
  ASSERT_EQ(q().gmEnvelopePacked(nullptr, 0, nullptr, 0, nullptr, 0, nullptr, &size), 0);
  // The query answers 10 characters more than the 350-character text, which is 2 * 175 bytes.
  EXPECT_EQ(size, 360u);
  std::string text = Seal(Bytes());
  EXPECT_EQ(text.size(), 350u);
  EXPECT_EQ(text.substr(0, 14), "308200AB048171");
  EXPECT_EQ(text.find_first_not_of("0123456789ABCDEF"), std::string::npos);
}

struct SizeCase {
  uint32_t dataSize;
  uint32_t sizeQuery;
  uint32_t textLength;
};

class EnvelopeSize : public QuillonTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(EnvelopeSize, PadsToTheNextWholeBlock) {
  const SizeCase& c = GetParam();
  Bytes data = Sequence(c.dataSize);
  uint32_t size = 0;
  ASSERT_EQ(q().gmEnvelopePacked(nullptr, 0, nullptr, 0, data.data(), c.dataSize, nullptr, &size), 0);
  EXPECT_EQ(size, c.sizeQuery);
  EXPECT_EQ(Seal(data).size(), c.textLength);
}

// Sizes 1 and 15 pad to one block, as empty data does (350 characters); 16 and 17 pad to two
// (382); 32 pads to three (414).
INSTANTIATE_TEST_SUITE_P(Cases, EnvelopeSize,
                         ::testing::Values(SizeCase{1, 360, 350}, SizeCase{15, 360, 350},
                                           SizeCase{16, 392, 382}, SizeCase{17, 392, 382},
                                           SizeCase{32, 424, 414}));

TEST_F(QuillonTest, SealedDataOpensWithTheBuiltinPrivateKey) {
  for (size_t size : {0, 1, 16, 100, 1000}) {
    Bytes data = Sequence(size);
    Bytes opened;
    ASSERT_EQ(Open(Seal(data), &opened), 0) << size;
    EXPECT_EQ(opened, data) << size;
  }
}

TEST_F(QuillonTest, MissingPublicKeyFallsBackToTheBuiltinOne) {
  Bytes data = Sequence(40);
  Bytes publicKey = PublicKey();
  const uint8_t anything[1] = {0x55};
  // A pointer with zero length counts as absent, just like a null one.
  for (std::string text : {Seal(data, nullptr, 0, nullptr, 0), Seal(data, nullptr, 0, anything, 0),
                           Seal(data, nullptr, 0, publicKey.data(), 64)}) {
    Bytes opened;
    ASSERT_EQ(Open(text, &opened), 0);
    EXPECT_EQ(opened, data);
  }
}

TEST_F(QuillonTest, CallerKeyIsUsedAsGiven) {
  Bytes data = Sequence(20);
  Bytes key = Sequence(16);
  std::string first = Seal(data, key.data(), 16);
  std::string second = Seal(data, key.data(), 16);
  // The same caller key gives identical data elements on two seals, so nothing random enters the
  // data encryption.
  EXPECT_EQ(DataElement(first, 20), DataElement(second, 20));
  Bytes opened;
  ASSERT_EQ(Open(first, &opened), 0);
  EXPECT_EQ(opened, data);
}

TEST_F(QuillonTest, GeneratedKeysDifferBetweenEnvelopesOfTheSameSecond) {
  Bytes data = Sequence(20);
  Bytes key = Sequence(16);
  // A key pointer with length 0 also makes the call generate a key; the size, 382, is the same as
  // with a 16-byte key.
  std::string first = Seal(data, key.data(), 0);
  std::string second = Seal(data, nullptr, 0);
  EXPECT_EQ(first.size(), 382u);
  EXPECT_NE(DataElement(first, 20), DataElement(second, 20));
}

TEST_F(QuillonTest, GeneratedKeyBytesStayBelowOneHundred) {
  Bytes first(256, 0xFF), second(256, 0xFF);
  // The third argument is accepted but has no observed effect; the buffer starts at 0xFF, so
  // unwritten bytes would fail the below-100 check.
  ASSERT_EQ(q().genSymmetricKey(first.data(), 256, 40), 0);
  ASSERT_EQ(q().genSymmetricKey(second.data(), 256, 40), 0);
  for (uint8_t b : first) EXPECT_LT(b, 100);
  EXPECT_NE(first, second);
}

TEST_F(QuillonTest, SmallOpeningBufferAnswersTheSizeQuery) {
  std::string text = Seal(Sequence(10));
  Bytes key = PrivateKey();
  Bytes out(text.size(), 0xEE);
  // A capacity one below the text length makes the call answer with the text length and write
  // nothing, yet still return 0.
  uint32_t len = Size(text) - 1;
  ASSERT_EQ(q().gmEnvelopeUnpacked(key.data(), 32, text.data(), Size(text), out.data(), &len), 0);
  EXPECT_EQ(len, text.size());
  EXPECT_EQ(out, Bytes(text.size(), 0xEE));
}

// An envelope of 16 data bytes: key element at byte 7 (113 bytes), data
// element length at bytes 122-123, its 32 bytes from 124, digest length at
// byte 158 and the 32-byte digest from 159 to the end (byte 190).
struct DamageCase {
  const char* what;
  // A byte at offset b starts at character 2b.
  size_t hexOffset;        // where to write `replacement`, in characters
  const char* replacement; // "~" turns the digit there into another one
  size_t keepCharacters;   // the text is cut to this length; 0 keeps it whole
};

class DamagedEnvelope : public QuillonTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedEnvelope, IsRefusedWithoutTouchingTheLength) {
  const DamageCase& c = GetParam();
  std::string text = Seal(Sequence(16));
  ASSERT_EQ(text.size(), 382u);
  if (std::strcmp(c.replacement, "~") == 0) {
    // Flipping between '0' and '1' always changes the digit, whatever it was.
    text[c.hexOffset] = text[c.hexOffset] == '0' ? '1' : '0';
  } else {
    text.replace(c.hexOffset, std::strlen(c.replacement), c.replacement);
  }
  if (c.keepCharacters != 0) text.resize(c.keepCharacters);
  Bytes key = PrivateKey();
  Bytes out(400);
  uint32_t len = Size(out);
  EXPECT_EQ(q().gmEnvelopeUnpacked(key.data(), 32, text.data(), Size(text), out.data(), &len), kFailure) << c.what;
  // Every refusal leaves the capacity at 400 and returns -1 rather than a code from deeper down.
  EXPECT_EQ(len, out.size()) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedEnvelope,
    ::testing::Values(DamageCase{"digest mismatch", 2 * 190, "~", 0},
                      DamageCase{"not a sequence", 0, "31", 0},
                      DamageCase{"two-byte form missing", 2, "81", 0},
                      DamageCase{"odd length", 0, "", 381},
                      DamageCase{"key element beyond the text", 2 * 6, "FF", 2 * 100},
                      DamageCase{"key element too short for SM2", 2 * 6, "10", 0},
                      DamageCase{"data element beyond the text", 2 * 122, "FFFF", 0},
                      DamageCase{"digest beyond the text", 0, "", 2 * 189},
                      DamageCase{"digest length beyond the text", 2 * 158, "FF", 0},
                      DamageCase{"header only", 0, "", 8}));

TEST_F(QuillonTest, TamperedCiphertextIsNotOpened) {
  std::string text = Seal(Sequence(16));
  // Byte 130 lies in the data element (bytes 124 to 139); byte 80 lies in the key element (bytes 7
  // to 119).
  text[2 * 130] = text[2 * 130] == '0' ? '1' : '0';  // inside the data element
  Bytes opened;
  // Only a nonzero result is required, since such a failure may carry the library's own code
  // rather than -1.
  EXPECT_NE(Open(text, &opened), 0);
  text = Seal(Sequence(16));
  text[2 * 80] = text[2 * 80] == '0' ? '1' : '0';  // inside the key element
  EXPECT_NE(Open(text, &opened), 0);
}

struct LimitCase {
  uint32_t keySize;
  uint32_t dataSize;
  int result;
  uint32_t sizeQuery;  // when result is 0
};

class SealingLimits : public QuillonTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(SealingLimits, LengthsMustFitTheirFields) {
  const LimitCase& c = GetParam();
  Bytes key = Sequence(c.keySize);
  Bytes data = Sequence(c.dataSize);
  // Starting at 7 shows whether a refused call leaves the length untouched.
  uint32_t size = 7;
  EXPECT_EQ(q().gmEnvelopePacked(nullptr, 0, key.data(), c.keySize, data.data(), c.dataSize, nullptr, &size),
            c.result);
  EXPECT_EQ(size, c.result == 0 ? c.sizeQuery : 7u);
}

INSTANTIATE_TEST_SUITE_P(Cases, SealingLimits,
                         ::testing::Values(LimitCase{158, 0, 0, 2 * (258 + 162 + 35) + 18},
                                           LimitCase{159, 0, kFailure, 0},
                                           LimitCase{16, 65375, 0, 2 * (65376 + 155) + 18},
                                           LimitCase{16, 65376, kFailure, 0},
                                           LimitCase{16, 70000, kFailure, 0}));

TEST_F(QuillonTest, KeyExportsAnswerSizeQueriesAndRefuseOtherKeyTypes) {
  Bytes out(64, 0xEE);
  uint32_t len = 63;
  // A capacity one below the key size is answered with the key size, 64 public or 32 private, and
  // nothing is written.
  EXPECT_EQ(q().getAsymmetricalPublicKey(out.data(), &len, 20), 0);
  EXPECT_EQ(len, 64u);
  EXPECT_EQ(out, Bytes(64, 0xEE));
  len = 31;
  EXPECT_EQ(q().getAsymmetricalPrivateKey(out.data(), &len, 20), 0);
  EXPECT_EQ(len, 32u);
  EXPECT_EQ(out, Bytes(64, 0xEE));
  len = 99;
  EXPECT_EQ(q().getAsymmetricalPublicKey(out.data(), &len, 21), kFailure);
  // An unknown key type is refused even as a size query, and the length stays 99.
  EXPECT_EQ(q().getAsymmetricalPrivateKey(nullptr, &len, 0), kFailure);
  EXPECT_EQ(len, 99u);
  len = 64;
  EXPECT_EQ(q().getAsymmetricalPublicKey(out.data(), &len, 20), 0);
  EXPECT_EQ(len, 64u);
  EXPECT_NE(out, Bytes(64, 0xEE));
}

TEST_F(QuillonTest, PublicKeyEncryptionRoundTrip) {
  Bytes plain = Sequence(33);
  uint32_t size = 0;
  ASSERT_EQ(q().gmPublicKeyEncrypt(nullptr, 0, plain.data(), 33, nullptr, &size), 0);
  // The encryption query answers 270 characters, 10 more than the 260 the ciphertext needs: 2 *
  // (33 + 97).
  EXPECT_EQ(size, 2u * 33 + 204);
  std::string cipher(size, '\0');
  ASSERT_EQ(q().gmPublicKeyEncrypt(nullptr, 0, plain.data(), 33, &cipher[0], &size), 0);
  EXPECT_EQ(size, 2u * (33 + 97));
  cipher.resize(size);

  Bytes key = PrivateKey();
  uint32_t plainSize = 0;
  ASSERT_EQ(q().gmPrivateKeyDecrypt(key.data(), 32, cipher.data(), size, nullptr, &plainSize), 0);
  // The decryption query answers 130, the ciphertext's byte count rather than the plaintext's; the
  // real call then reports 33.
  EXPECT_EQ(plainSize, 33u + 97);
  Bytes out(plainSize);
  ASSERT_EQ(q().gmPrivateKeyDecrypt(key.data(), 32, cipher.data(), size, out.data(), &plainSize), 0);
  out.resize(plainSize);
  EXPECT_EQ(out, plain);
}

TEST_F(QuillonTest, OddCiphertextTextIsRefusedEvenAsSizeQuery) {
  uint32_t size = 5;
  // Three characters cannot be whole bytes, so the query is refused before anything is sized.
  EXPECT_EQ(q().gmPrivateKeyDecrypt(nullptr, 0, "ABC", 3, nullptr, &size), kFailure);
  EXPECT_EQ(size, 5u);
}

TEST_F(QuillonTest, SignatureVerifiesOnlyForItsMessage) {
  const std::string message = "transfer 100";
  const std::string identity = "customer@bank";
  Bytes key = PrivateKey();
  auto bytes = [](const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); };
  uint32_t size = 0;
  ASSERT_EQ(q().gmSign(nullptr, 0, bytes(message), Size(message), bytes(identity), Size(identity), key.data(), 32,
                       nullptr, &size),
            0);
  // The signature query answers 2 * (32 + 128) + 10 = 330 characters.
  EXPECT_EQ(size, 2u * (32 + 128) + 10);
  std::string signature(size, '\0');
  ASSERT_EQ(q().gmSign(nullptr, 0, bytes(message), Size(message), bytes(identity), Size(identity), key.data(), 32,
                       &signature[0], &size),
            0);
  signature.resize(size);
  EXPECT_EQ(q().gmVerify(nullptr, 0, bytes(message), Size(message), bytes(identity), Size(identity),
                         signature.data(), size),
            0);
  const std::string other = "transfer 900";
  EXPECT_NE(q().gmVerify(nullptr, 0, bytes(other), Size(other), bytes(identity), Size(identity), signature.data(),
                         size),
            0);
  // Dropping one character makes the length odd, which is refused with -1 rather than reported as
  // a mismatch.
  EXPECT_EQ(q().gmVerify(nullptr, 0, bytes(message), Size(message), bytes(identity), Size(identity),
                         signature.data(), size - 1),
            kFailure);
}

}  // namespace
