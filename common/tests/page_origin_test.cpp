#include "common/page_origin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::vector<std::string> kSites = {"https://bank.example", "https://*.bank.example",
                                         "http://intranet.test:8080"};

struct OriginCase {
  const char* name;
  std::string url;
  bool allowed;
};

const OriginCase kCases[] = {
    {"ExactHost", "https://bank.example/ra/index.html", true},
    {"RootWithoutPath", "https://bank.example", true},
    {"QueryAndFragment", "https://bank.example?x=1#top", true},
    {"WildcardOneLabel", "https://www.bank.example/page", true},
    {"UpperCase", "HTTPS://WWW.Bank.Example/Page", true},
    {"ExplicitDefaultPort", "https://bank.example:443/", true},
    {"PortWithLeadingZeros", "https://bank.example:0443/", true},
    {"PortOfPattern", "http://intranet.test:8080/app", true},
    {"WildcardTwoLabels", "https://a.b.bank.example/", false},
    {"LookAlikeSuffix", "https://bank.example.evil.test/", false},
    {"HostInPath", "https://evil.test/bank.example", false},
    {"HostInQuery", "https://evil.test/?https://bank.example", false},
    {"LookAlikePrefix", "https://evilbank.example/", false},
    {"HttpWhereHttpsAllowed", "http://bank.example/", false},
    {"OtherPort", "https://bank.example:8443/", false},
    {"DefaultPortWherePatternHasOne", "http://intranet.test/", false},
    {"UserinfoBeforeAllowedHost", "https://bank.example@evil.test/", false},
    {"UserinfoNamingAllowedHost", "https://evil.test@bank.example/", false},
    {"UserinfoWithPassword", "https://bank.example:443@evil.test/", false},
    {"BackslashEndsAuthority", "https://evil.test\\@bank.example/", false},
    {"TrailingDot", "https://bank.example./", false},
    {"EscapedHost", "https://bank%2Eexample/", false},
    {"Ipv6Literal", "https://[::1]/", false},
    {"EmptyPort", "https://bank.example:/", false},
    {"LetterPort", "https://bank.example:x/", false},
    {"FileUrl", "file:///C:/bank.example/page.html", false},
    {"AboutBlank", "about:blank", false},
    {"JavascriptUrl", "javascript:alert(1)", false},
    {"NoScheme", "bank.example", false},
    {"LeadingSpace", " https://bank.example/", false},
    {"EmptyHost", "https:///path", false},
    {"Missing", "", false},
    {"WildcardAsPage", "https://*.bank.example/", false},
};

class PageOrigin : public ::testing::TestWithParam<OriginCase> {};

TEST_P(PageOrigin, MatchesOnlyTheListedOrigins) {
  EXPECT_EQ(zel::OriginAllowed(GetParam().url, kSites), GetParam().allowed) << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(Table, PageOrigin, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PageOriginList, AnEmptyOrMalformedListAllowsNothing) {
  EXPECT_FALSE(zel::OriginAllowed("https://bank.example/", {}));
  EXPECT_FALSE(zel::OriginAllowed("https://bank.example/", {"bank.example", "ftp://bank.example", "https://*"}));
  EXPECT_FALSE(zel::OriginAllowed("https://x.example/", {"https://*.example.*"}));
}

}  // namespace
