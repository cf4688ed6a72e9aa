/*
 * Table and single-case tests for the pure helpers behind the certificate store. They cover Base64
 * text, issuer CN matching, the digit read from an index string, the token-provider flag, the list
 * entry text and the issuer length limit. None of them needs COM, the registry or a certificate
 * store.
 */
#include "controls/certstore/store_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace zel::certstore;

struct Base64Case {
  std::string bytes;
  std::string text;
};

class Base64 : public ::testing::TestWithParam<Base64Case> {};

// The cases cover each padding length: one byte gives "==", two bytes give "=", three give none.
// "Many" shows a fourth byte starting a new padded group of four characters.
TEST_P(Base64, EncodesWithPadding) {
  const std::string& bytes = GetParam().bytes;
  EXPECT_EQ(Base64Encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), GetParam().text);
}

// The byte strings use the length constructor so that embedded zero bytes are part of the input.
INSTANTIATE_TEST_SUITE_P(Cases, Base64,
                         ::testing::Values(Base64Case{"", ""}, Base64Case{"M", "TQ=="}, Base64Case{"Ma", "TWE="},
                                           Base64Case{"Man", "TWFu"}, Base64Case{"Many", "TWFueQ=="},
                                           Base64Case{std::string("\xFB\xFF\x00", 3), "+/8A"},
                                           Base64Case{std::string("\0", 1), "AA=="}));

struct IssuerCase {
  const char* rendered;
  const char* name;
  bool matches;
};

class IssuerRule : public ::testing::TestWithParam<IssuerCase> {};

TEST_P(IssuerRule, MatchesOnlyAnUntrimmedCnComponent) {
  EXPECT_EQ(IssuerNameMatches(GetParam().rendered, GetParam().name), GetParam().matches);
}

// CN must open the string or follow a comma with no blank, and matching is case-sensitive. "CNX="
// does not count as CN, and an empty name never matches. A value followed by '=' still matches its
// name.
INSTANTIATE_TEST_SUITE_P(
    Cases, IssuerRule,
    ::testing::Values(IssuerCase{"CN=Root CA, C=CN", "Root CA", true},
                      IssuerCase{"C=CN, CN=Root CA", "Root CA", false},
                      IssuerCase{"C=CN,CN=Root CA", "Root CA", true},
                      IssuerCase{"CN=root ca, C=CN", "Root CA", false},
                      IssuerCase{"CN=Root CA=x, C=CN", "Root CA", true},
                      IssuerCase{"CNX=Root CA", "Root CA", false},
                      IssuerCase{"Root CA, CN=Other", "Other", false},
                      IssuerCase{"", "", false}));

struct IndexCase {
  uint16_t first;
  long index;
};

class IndexText : public ::testing::TestWithParam<IndexCase> {};

TEST_P(IndexText, ReadsOneDecimalDigit) { EXPECT_EQ(IndexFromFirstCharacter(GetParam().first), GetParam().index); }

// 0x0133 is expected to give 3, the same as u'3' (0x33). Non-digits and 0 give index 0.
INSTANTIATE_TEST_SUITE_P(Cases, IndexText,
                         ::testing::Values(IndexCase{u'0', 0}, IndexCase{u'3', 3}, IndexCase{u'9', 9},
                                           IndexCase{u'x', 0}, IndexCase{u'-', 0}, IndexCase{0, 0},
                                           IndexCase{0x0133, 3}));

// The flag is the character '1' only for the two listed names spelled exactly; any other case or
// provider gives '0'.
TEST(ProviderFlag, AcceptsOnlyTheTwoTokenProvidersExactly) {
  EXPECT_EQ(ProviderFlag("Morvane Quorvix CSP For Pruvana v1.0"), '1');
  EXPECT_EQ(ProviderFlag("Morvane Lindara CSP For Pruvana v1.0"), '1');
  EXPECT_EQ(ProviderFlag("morvane quorvix csp for pruvana v1.0"), '0');
  EXPECT_EQ(ProviderFlag("Microsoft Enhanced Cryptographic Provider v1.0"), '0');
  EXPECT_EQ(ProviderFlag(""), '0');
}

TEST(EntryText, IsFlagCommaSubject) {
  EXPECT_EQ(EntryText('1', "C=CN, O=Example, CN=Example User"), "1,C=CN, O=Example, CN=Example User");
}

// A 300-character name is cut to exactly kIssuerNameLimit, while a short one passes unchanged.
TEST(IssuerNameLimit, NeverExceedsTheField) {
  EXPECT_EQ(LimitIssuerName(std::string(300, 'a')).size(), kIssuerNameLimit);
  EXPECT_EQ(LimitIssuerName("Root CA"), "Root CA");
}

}  // namespace
