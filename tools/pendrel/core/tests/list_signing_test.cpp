#define OPENSSL_SUPPRESS_DEPRECATED
#include "tools/pendrel/core/list_signing.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <string>

#include "service/list_signature.h"
#include "tools/pendrel/core/list_builder.h"

namespace {

using pendrel::SignResult;

struct KeyPair {
  std::string privatePem;
  std::string publicPem;
};

// One generated pair for the whole program: key generation is slow.
const KeyPair& ListKey() {
  static const KeyPair pair = [] {
    KeyPair made;
    pendrel::GenerateListKeyPair(&made.privatePem, &made.publicPem);
    return made;
  }();
  return pair;
}

// A private key of another size than the lists are signed with.
std::string PrivateKeyOfBits(int bits) {
  BIGNUM* exponent = BN_new();
  RSA* rsa = RSA_new();
  BN_set_word(exponent, RSA_F4);
  RSA_generate_key_ex(rsa, bits, exponent, nullptr);
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_RSAPrivateKey(bio, rsa, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  std::string pem(data, static_cast<size_t>(size));
  BIO_free(bio);
  RSA_free(rsa);
  BN_free(exponent);
  return pem;
}

const std::string kList = pendrel::ListXml({pendrel::ListFile{"", "Velune.exe", "11", "3", std::string(64, 'A')}},
                                           "1.0.10.2");

TEST(GenerateListKeyPair, MakesPkcs1PemHalvesThatBelongTogether) {
  const KeyPair& pair = ListKey();
  EXPECT_EQ(pair.privatePem.rfind("-----BEGIN RSA PRIVATE KEY-----\n", 0), 0u) << pair.privatePem;
  EXPECT_EQ(pair.publicPem.rfind("-----BEGIN RSA PUBLIC KEY-----\n", 0), 0u) << pair.publicPem;
  std::string derived;
  ASSERT_TRUE(pendrel::PublicKeyOf(pair.privatePem, &derived));
  EXPECT_EQ(derived, pair.publicPem);
  KeyPair other;
  ASSERT_TRUE(pendrel::GenerateListKeyPair(&other.privatePem, &other.publicPem));
  EXPECT_NE(other.publicPem, pair.publicPem);
}

TEST(SignList, PutsTheBlockBeforeTheClosingTagAndTheServiceVerifiesIt) {
  std::string signedList;
  ASSERT_EQ(pendrel::SignListBytes(kList, ListKey().privatePem, &signedList), SignResult::kSigned);
  const size_t closing = kList.rfind('<');
  ASSERT_EQ(signedList.size(), kList.size() + ostrel::kSignBlockSize);
  EXPECT_EQ(signedList.substr(0, closing), kList.substr(0, closing));
  EXPECT_EQ(signedList.substr(closing, 8), "\r\n<Sign>");
  EXPECT_EQ(signedList.substr(closing + ostrel::kSignBlockSize), kList.substr(closing));
  EXPECT_TRUE(ostrel::VerifyListSignature(signedList, ListKey().publicPem));
}

TEST(SignList, AnotherKeysSignatureDoesNotVerify) {
  KeyPair other;
  ASSERT_TRUE(pendrel::GenerateListKeyPair(&other.privatePem, &other.publicPem));
  std::string signedList;
  ASSERT_TRUE(pendrel::SignList(kList, other.privatePem, &signedList));
  EXPECT_FALSE(ostrel::VerifyListSignature(signedList, ListKey().publicPem));
}

struct RefusalCase {
  const char* name;
  std::string list;
  std::string key;
  SignResult result;
};

class SignRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(SignRefusals, WriteNothing) {
  std::string signedList = "untouched";
  EXPECT_EQ(pendrel::SignListBytes(GetParam().list, GetParam().key, &signedList), GetParam().result);
  EXPECT_EQ(signedList, "untouched");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SignRefusals,
    ::testing::Values(RefusalCase{"NoKey", kList, "not a key", SignResult::kNoKey},
                      RefusalCase{"PublicHalfOnly", kList, ListKey().publicPem, SignResult::kNoKey},
                      RefusalCase{"Key512", kList, PrivateKeyOfBits(512), SignResult::kWrongKeySize},
                      RefusalCase{"Key2048", kList, PrivateKeyOfBits(2048), SignResult::kWrongKeySize},
                      RefusalCase{"NoTag", "plain text", ListKey().privatePem, SignResult::kNoClosingTag},
                      RefusalCase{"SignedTwice", [] {
                                    std::string once;
                                    pendrel::SignList(kList, ListKey().privatePem, &once);
                                    return once;
                                  }(),
                                  ListKey().privatePem, SignResult::kAlreadySigned}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

}  // namespace
