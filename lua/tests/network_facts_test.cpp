/*
 * Checks the network-facts helpers. It covers the address taken from an echo page's brackets, the
 * local address of the first adapter whose description holds "PCI", hardware-address text, and the
 * system address answered through a NetworkFacts implementation. FakeNetwork returns whatever its
 * fields hold and counts echo-page fetches, so tests can prove an offline machine is answered
 * without fetching.
 */
#include "lua/ivrel/network_facts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zel_lua::AdapterFacts;

struct EchoCase {
  std::string page;
  std::string address;
};

class EchoPageBrackets : public ::testing::TestWithParam<EchoCase> {};

// The first '[' and the first ']' must both be present, the first bracketed pair wins, and "[]"
// gives empty. When ']' comes before '[', the expected text runs from after '[' to the page's end.
TEST_P(EchoPageBrackets, GiveTheAddress) {
  EXPECT_EQ(zel_lua::AddressFromEchoPage(GetParam().page), GetParam().address);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, EchoPageBrackets,
    ::testing::Values(EchoCase{"<html>Your address is [203.0.113.7] from somewhere</html>", "203.0.113.7"},
                      EchoCase{"no brackets at all", ""}, EchoCase{"only an opening [203.0.113.7", ""},
                      EchoCase{"only a closing 203.0.113.7]", ""}, EchoCase{"[]", ""},
                      EchoCase{"a] closing before [203.0.113.7 opening", "203.0.113.7 opening"},
                      EchoCase{"[198.51.100.1] and [203.0.113.7]", "198.51.100.1"}, EchoCase{"", ""}));

AdapterFacts Adapter(const char* description, const char* ip, std::vector<uint8_t> mac = {}) {
  return AdapterFacts{description, ip, std::move(mac)};
}

TEST(LocalAddress, IsTheFirstPciAdapters) {
  EXPECT_EQ(zel_lua::LocalAddressOf({Adapter("USB Ethernet", "10.0.0.5"),
                                     Adapter("Realtek PCIe GBE Family Controller", "192.168.1.20"),
                                     Adapter("Intel PCI adapter", "192.168.2.30")}),
            "192.168.1.20");
  EXPECT_EQ(zel_lua::LocalAddressOf({Adapter("Intel(R) PRO/1000 PCI", "0.0.0.0")}), "0.0.0.0");
}

TEST(LocalAddress, IsEmptyWithoutAPciAdapter) {
  // The match is case-sensitive, so "pci" doesn't count.
  EXPECT_EQ(zel_lua::LocalAddressOf({Adapter("USB 2.0 Ethernet", "10.0.0.5"), Adapter("Wireless pci", "10.0.0.6")}),
            "");
  EXPECT_EQ(zel_lua::LocalAddressOf({}), "");
}

TEST(MacText, JoinsUpperCasePairs) {
  // Each byte becomes two upper-case hex digits, so 0x0c gives "0C"; any byte count is accepted.
  EXPECT_EQ(zel_lua::MacText({0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}), "00-1A-2B-3C-4D-5E");
  EXPECT_EQ(zel_lua::MacText({0xFF}), "FF");
  EXPECT_EQ(zel_lua::MacText({0xab, 0x0c, 0xde, 0xf0, 0x01, 0x02, 0x03, 0x04}), "AB-0C-DE-F0-01-02-03-04");
  EXPECT_EQ(zel_lua::MacText({}), "");
}

// A machine whose network answers are set by the test.
class FakeNetwork : public zel_lua::NetworkFacts {
 public:
  bool online = true;
  std::optional<std::vector<AdapterFacts>> adapters;
  std::optional<std::string> echoPage;
  // Mutable because EchoPageStart is const; it lets tests see whether the echo page was fetched.
  mutable int echoFetches = 0;

  bool IsOnline() const override { return online; }
  std::optional<std::vector<AdapterFacts>> Adapters() const override { return adapters; }
  std::optional<std::string> EchoPageStart() const override {
    ++echoFetches;
    return echoPage;
  }
};

class SystemAddress : public ::testing::Test {
 protected:
  void SetUp() override {
    // The wireless adapter comes first and holds the only hardware address, while the PCI adapter
    // second has none, so the local address and the MAC come from different adapters.
    network_.adapters = std::vector<AdapterFacts>{Adapter("Wireless", "10.1.1.1", {1, 2, 3, 4, 5, 6}),
                                                  Adapter("PCI Ethernet", "192.168.0.9")};
    network_.echoPage = "Your address: [203.0.113.7]";
  }
  FakeNetwork network_;
};

TEST_F(SystemAddress, LocalOrPublicWhileOnline) {
  EXPECT_EQ(zel_lua::SystemAddress(network_, false), "192.168.0.9");
  EXPECT_EQ(zel_lua::SystemAddress(network_, true), "203.0.113.7");
}

TEST_F(SystemAddress, EmptyWhileOfflineWithoutAsking) {
  network_.online = false;
  EXPECT_EQ(zel_lua::SystemAddress(network_, false), "");
  EXPECT_EQ(zel_lua::SystemAddress(network_, true), "");
  // Going offline must stop the answer before the echo page is fetched.
  EXPECT_EQ(network_.echoFetches, 0);
}

TEST_F(SystemAddress, EmptyWhenTheFactsCannotBeRead) {
  network_.adapters.reset();
  network_.echoPage.reset();
  EXPECT_EQ(zel_lua::SystemAddress(network_, false), "");
  EXPECT_EQ(zel_lua::SystemAddress(network_, true), "");
}

// The MAC is read even offline, from the first adapter rather than the PCI one; an empty address,
// an empty list or unreadable adapters all give an empty string.
TEST_F(SystemAddress, MacIsTheFirstAdaptersEvenOffline) {
  network_.online = false;
  EXPECT_EQ(zel_lua::FirstAdapterMac(network_), "01-02-03-04-05-06");
  network_.adapters->front().hardwareAddress.clear();
  EXPECT_EQ(zel_lua::FirstAdapterMac(network_), "");
  network_.adapters->clear();
  EXPECT_EQ(zel_lua::FirstAdapterMac(network_), "");
  network_.adapters.reset();
  EXPECT_EQ(zel_lua::FirstAdapterMac(network_), "");
}

}  // namespace
