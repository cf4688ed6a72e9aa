/*
 * Tests the SHA-1 code against known digests and against OpenSSL, then checks list signatures end
 * to end. A test signer puts a block just before the root's closing tag: "\r\n<Sign>", 256 hex
 * digits, then "</Sign>\r\n". Verification with the service's key must accept that block and
 * reject changes everywhere except the block's closing nine bytes. The hex width follows from the
 * offsets below: the closing text starts 264 bytes into the block, right after the 8 opening
 * bytes, and the RSA signature is 128 bytes long.
 */
#define OPENSSL_SUPPRESS_DEPRECATED
#include <gtest/gtest.h>

#include <openssl/bio.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "common/hex.h"
#include "service/list_signature.h"
#include "service/sha1.h"
#include "testing/list_signer/list_signer.h"

namespace ostrel {
namespace {

using zel_list_signer::ListFile;

std::string HexText(const Sha1Digest& d) { return zel::HexEncode(d.data(), d.size()); }

TEST(Sha1, GivesThePublishedDigests) {
  EXPECT_EQ(HexText(Sha1Of("")), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
  EXPECT_EQ(HexText(Sha1Of("abc")), "A9993E364706816ABA3E25717850C26C9CD0D89D");
  EXPECT_EQ(HexText(Sha1Of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
            "84983E441C3BD26EBAAE4AA1F95129E5E54670F1");
  // Feeds a million 'a' bytes in 999-byte pieces, so the pieces straddle 64-byte blocks. The first
  // 1001 pieces cover 999999 bytes, and a last piece of 1 byte finishes the input.
  Sha1 pieces;
  const std::string million(1000000, 'a');
  for (size_t at = 0; at < million.size(); at += 999) {
    pieces.Update(million.data() + at, std::min<size_t>(999, million.size() - at));
  }
  EXPECT_EQ(HexText(pieces.Final()), "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F");
}

// Every padding case (tails of 0 to 63 bytes, the length spilling into a
// second block) and every way of splitting the input must agree with OpenSSL.
TEST(Sha1, AgreesWithOpenSslForEveryLengthAndSplit) {
  // Byte i is (i*131+7) mod 256, so byte 1 is 138, and the data is not a run of one value.
  std::string data(300, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 131 + 7) & 0xFF);
  for (size_t length = 0; length <= data.size(); ++length) {
    Sha1Digest expected;
    SHA1(reinterpret_cast<const unsigned char*>(data.data()), length, expected.data());
    // Splits at 0, at 1, at half, and at 63 (or at the whole length when it is 64 or less). A
    // split past the length, such as 1 for length 0, is skipped.
    for (size_t split : {size_t{0}, size_t{1}, length / 2, length > 64 ? size_t{63} : length}) {
      if (split > length) continue;
      Sha1 sha;
      sha.Update(data.data(), split);
      sha.Update(data.data() + split, length - split);
      ASSERT_EQ(sha.Final(), expected) << "length " << length << " split at " << split;
    }
  }
}

class ListSignature : public ::testing::Test {
 protected:
  static std::string Unsigned() {
    return zel_list_signer::ListXml({ListFile{"", "Velune.exe", "11"}, ListFile{"lua", "main.lua", "22"}});
  }
  static std::string Signed(const std::string& list) {
    std::string out;
    EXPECT_TRUE(zel_list_signer::SignList(list, zel_list_signer::TestListPrivateKeyPem(), &out));
    return out;
  }
  static bool Verify(const std::string& bytes) { return VerifyListSignature(bytes, ListVerificationKeyPem()); }
  // The last '<' starts the root's closing tag, and the sign block ends right before it.
  static size_t BlockStart(const std::string& bytes) { return bytes.rfind('<') - kSignBlockSize; }
};

TEST_F(ListSignature, ASignedListVerifiesAndItsBlockSitsBeforeTheRootsClosingTag) {
  const std::string list = Signed(Unsigned());
  EXPECT_TRUE(Verify(list));
  EXPECT_EQ(list.size(), Unsigned().size() + kSignBlockSize);
  EXPECT_EQ(list.substr(list.size() - 13), "</DigestList>");
  EXPECT_EQ(list.substr(BlockStart(list), 8), "\r\n<Sign>");
  EXPECT_EQ(list.substr(BlockStart(list) + 264, 9), "</Sign>\r\n");
}

TEST_F(ListSignature, AnyChangedByteFailsExceptInTheBlocksLastNine) {
  const std::string list = Signed(Unsigned());
  // This is the first of the nine closing bytes "</Sign>\r\n". Flipping the low bit there still
  // verifies, while flipping it anywhere else fails, hex digits included.
  const size_t closingBytes = BlockStart(list) + kSignOpeningSize + kSignatureHexSize;
  for (size_t i = 0; i < list.size(); ++i) {
    std::string changed = list;
    changed[i] = static_cast<char>(changed[i] ^ 0x01);
    const bool inClosingBytes = i >= closingBytes && i < closingBytes + 9;
    EXPECT_EQ(Verify(changed), inClosingBytes) << "byte " << i;
  }
}

TEST_F(ListSignature, ATrailingNewlineIsPartOfTheSignedTail) {
  const std::string list = Signed(Unsigned() + "\r\n");
  EXPECT_TRUE(Verify(list));
  // The bytes after the block, up to the end of the text, are covered by the signature, so
  // dropping the trailing CRLF fails.
  EXPECT_FALSE(Verify(list.substr(0, list.size() - 2)));
}

TEST_F(ListSignature, ATrailingCommentFails) {
  EXPECT_FALSE(Verify(Signed(Unsigned()) + "<!-- mirror 2 -->"));
}

TEST_F(ListSignature, LowerCaseHexVerifies) {
  std::string list = Signed(Unsigned());
  const size_t hex = BlockStart(list) + kSignOpeningSize;
  std::transform(list.begin() + hex, list.begin() + hex + kSignatureHexSize, list.begin() + hex,
                 [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  EXPECT_TRUE(Verify(list));
}

// RSA_sign with NID_sha1 wraps the digest in the standard DigestInfo before padding. That
// signature is rejected even when it sits in a well-formed block at the right place.
TEST_F(ListSignature, TheUsualDigestInfoFormFails) {
  const std::string list = Unsigned();
  const std::string pem = zel_list_signer::TestListPrivateKeyPem();
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  std::unique_ptr<RSA, decltype(&RSA_free)> key(PEM_read_bio_RSAPrivateKey(bio.get(), nullptr, nullptr, nullptr),
                                                RSA_free);
  ASSERT_TRUE(key);
  const Sha1Digest digest = Sha1Of(list);
  uint8_t signature[128];
  unsigned int length = 0;
  ASSERT_EQ(RSA_sign(NID_sha1, digest.data(), digest.size(), signature, &length, key.get()), 1);
  ASSERT_EQ(length, 128u);
  const size_t closing = list.rfind('<');
  const std::string block = std::string("\r\n<Sign>") + zel::HexEncode(signature, length) + "</Sign>\r\n";
  EXPECT_FALSE(Verify(list.substr(0, closing) + block + list.substr(closing)));
}

TEST_F(ListSignature, TextsWithoutARoomForTheBlockOrWithBadDigitsFail) {
  EXPECT_FALSE(Verify(""));
  EXPECT_FALSE(Verify("no tag at all"));
  // The last '<' here is at offset 203, which is fewer bytes than the 273-byte sign block, so no
  // block can sit before it.
  EXPECT_FALSE(Verify("<a>" + std::string(200, ' ') + "</a>"));
  std::string list = Signed(Unsigned());
  // 'G' is not a hex digit.
  list[BlockStart(list) + kSignOpeningSize + 10] = 'G';
  EXPECT_FALSE(Verify(list));
  EXPECT_FALSE(VerifyListSignature(Signed(Unsigned()), "not a key"));
  EXPECT_FALSE(VerifyXMLSignature("/nonexistent/Digest.xml"));
}

}  // namespace
}  // namespace ostrel
