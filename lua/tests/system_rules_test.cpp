/*
 * Checks the rules deciding, for a given Windows kind, whether AutoRun and UAC are on and an
 * antivirus is installed. Each rule is fed through callbacks in place of the registry or WMI.
 * FakeRegistry models keys that open and four-byte values inside them, and AutoRun adapts its Read
 * to the lookup callback IsAutoRunOn takes. AntivirusWorld records each WMI namespace asked and
 * each registry key tried, so tests check call order and short-circuits as well as the answer.
 */
#include "lua/ivrel/system_rules.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using zel_lua::DwordLookup;
using zel_lua::RegRoot;

// Kind numbers as OSVersion assigns them.
constexpr int kWindows98 = 5, kWindows98Se = 6, kXp = 9, kVista = 11, kServer2008 = 12, kWindows7 = 13,
              kWindows8 = 14;

// A registry of four-byte values: keys that open, and values inside them.
class FakeRegistry {
 public:
  FakeRegistry& Key(RegRoot root, const std::string& path) {
    keys_.insert(Path(root, path));
    return *this;
  }
  FakeRegistry& Value(RegRoot root, const std::string& path, const std::string& name, uint32_t value) {
    Key(root, path);
    values_[Path(root, path) + "|" + name] = value;
    return *this;
  }

  // A value is only reported when its key was also added, so a lookup under a missing key shows
  // keyOpened false and no value.
  DwordLookup Read(RegRoot root, const char* path, const char* name) const {
    DwordLookup lookup;
    lookup.keyOpened = keys_.count(Path(root, path)) != 0;
    auto found = values_.find(Path(root, path) + "|" + name);
    if (lookup.keyOpened && found != values_.end()) lookup.value = found->second;
    return lookup;
  }

 private:
  static std::string Path(RegRoot root, const std::string& path) {
    // Distinct root prefixes keep the same path under HKLM and HKCU apart.
    return (root == RegRoot::kLocalMachine ? "HKLM\\" : "HKCU\\") + path;
  }
  std::set<std::string> keys_;
  std::map<std::string, uint32_t> values_;
};

bool AutoRun(int kind, const FakeRegistry& registry) {
  return zel_lua::IsAutoRunOn(kind, [&registry](RegRoot root, const char* path, const char* name) {
    return registry.Read(root, path, name);
  });
}

const RegRoot kHklm = RegRoot::kLocalMachine;
const RegRoot kHkcu = RegRoot::kCurrentUser;

FakeRegistry UserMask(uint32_t mask) {
  return FakeRegistry().Value(kHkcu, zel_lua::kExplorerPolicyKey, zel_lua::kNoDriveTypeAutoRunValue, mask);
}
// The key without the value, to test the default when only the value is missing.
FakeRegistry UserKeyOnly() { return FakeRegistry().Key(kHkcu, zel_lua::kExplorerPolicyKey); }
// Builds what the Vista rule reads: a disable-autoplay value under HKCU and, optionally, the
// CD-ROM service key with or without its AutoRun value.
FakeRegistry VistaAutoplay(uint32_t disable, bool cdromKey, std::optional<uint32_t> cdromAutoRun) {
  FakeRegistry registry;
  registry.Value(kHkcu, zel_lua::kAutoplayHandlersKey, zel_lua::kDisableAutoplayValue, disable);
  if (cdromKey) registry.Key(kHklm, zel_lua::kCdromServiceKey);
  if (cdromAutoRun) registry.Value(kHklm, zel_lua::kCdromServiceKey, zel_lua::kCdromAutoRunValue, *cdromAutoRun);
  return registry;
}

struct AutoRunCase {
  const char* label;
  int kind;
  FakeRegistry registry;
  bool on;
};

class AutoRunRule : public ::testing::TestWithParam<AutoRunCase> {};

TEST_P(AutoRunRule, FollowsThePolicyOfTheWindowsKind) {
  EXPECT_EQ(AutoRun(GetParam().kind, GetParam().registry), GetParam().on);
}

// On Windows 7, a mask of 0x91 is on and 0xFF or 0xB5 is off; a key without the value counts as
// on, a missing key as off. A machine mask of 0xB5 overrides the user's, while 0x95 there leaves
// the user's to decide; 98 and 98 SE read only the user's. Vista reads the autoplay handlers: a
// missing key is off, a missing disable value is on, and with disable 0 only a CD-ROM AutoRun of 1
// is on.
INSTANTIATE_TEST_SUITE_P(
    Kinds, AutoRunRule,
    ::testing::Values(
        AutoRunCase{"Seven91IsOn", kWindows7, UserMask(0x91), true},
        AutoRunCase{"SevenFFIsOff", kWindows7, UserMask(0xFF), false},
        AutoRunCase{"SevenB5IsOff", kWindows7, UserMask(0xB5), false},
        AutoRunCase{"SevenValueAbsentIsOn", kWindows7, UserKeyOnly(), true},
        AutoRunCase{"SevenUserKeyAbsentIsOff", kWindows7, FakeRegistry(), false},
        AutoRunCase{"MachinePolicyOffWins", kWindows7,
                    UserMask(0x91).Value(kHklm, zel_lua::kExplorerPolicyKey, zel_lua::kNoDriveTypeAutoRunValue, 0xB5),
                    false},
        AutoRunCase{"MachinePolicyOtherDefersToUser", kXp,
                    UserMask(0x91).Value(kHklm, zel_lua::kExplorerPolicyKey, zel_lua::kNoDriveTypeAutoRunValue, 0x95),
                    true},
        AutoRunCase{"XpFollowsUser", kXp, UserMask(0xFF), false},
        AutoRunCase{"Windows8FollowsUser", kWindows8, UserMask(0x91), true},
        AutoRunCase{"Server2008FollowsUser", kServer2008, UserMask(0xB5), false},
        AutoRunCase{"Win98KeyAbsentIsOff", kWindows98, FakeRegistry(), false},
        AutoRunCase{"Win98ValueAbsentIsOn", kWindows98, UserKeyOnly(), true},
        AutoRunCase{"Win98SeFFIsOff", kWindows98Se, UserMask(0xFF), false},
        AutoRunCase{"Win98IgnoresMachinePolicy", kWindows98,
                    UserMask(0x91).Value(kHklm, zel_lua::kExplorerPolicyKey, zel_lua::kNoDriveTypeAutoRunValue, 0xFF),
                    true},
        AutoRunCase{"VistaHandlersKeyAbsentIsOff", kVista, UserMask(0x91), false},
        AutoRunCase{"VistaDisableValueAbsentIsOn", kVista,
                    FakeRegistry().Key(kHkcu, zel_lua::kAutoplayHandlersKey), true},
        AutoRunCase{"VistaDisabledIsOff", kVista, VistaAutoplay(1, true, 1), false},
        AutoRunCase{"VistaCdromAutoRunOn", kVista, VistaAutoplay(0, true, 1), true},
        AutoRunCase{"VistaCdromAutoRunZero", kVista, VistaAutoplay(0, true, 0), false},
        AutoRunCase{"VistaCdromValueAbsent", kVista, VistaAutoplay(0, true, std::nullopt), false},
        AutoRunCase{"VistaCdromKeyAbsent", kVista, VistaAutoplay(0, false, std::nullopt), false}),
    [](const auto& info) { return std::string(info.param.label); });

// The reader is only called from Vista on, as reads staying 0 for XP shows; only exactly 1 counts,
// and 0, 2 or an unreadable value are off.
TEST(UacRule, NeedsVistaOrLaterAndEnableLuaOne) {
  int reads = 0;
  auto enabled = [&reads] {
    ++reads;
    return std::optional<uint32_t>(1);
  };
  EXPECT_FALSE(zel_lua::IsUacOn(kXp, enabled));
  EXPECT_EQ(reads, 0);
  EXPECT_TRUE(zel_lua::IsUacOn(kVista, enabled));
  EXPECT_TRUE(zel_lua::IsUacOn(kWindows7, enabled));
  EXPECT_FALSE(zel_lua::IsUacOn(kWindows7, [] { return std::optional<uint32_t>(0); }));
  EXPECT_FALSE(zel_lua::IsUacOn(kWindows7, [] { return std::optional<uint32_t>(2); }));
  EXPECT_FALSE(zel_lua::IsUacOn(kWindows8, [] { return std::optional<uint32_t>(); }));
}

struct AntivirusWorld {
  std::optional<bool> wmiAnswer;
  std::set<std::string> keys;
  std::vector<std::string> asked;
  std::vector<std::string> tried;

  // Each lambda records its argument before answering, so tests see which namespaces and keys were
  // consulted, in order.
  bool Ask(int kind) {
    return zel_lua::IsAntivirusInstalled(
        kind,
        [this](const char* ns) {
          asked.push_back(ns);
          return wmiAnswer;
        },
        [this](const char* key) {
          tried.push_back(key);
          return keys.count(key) != 0;
        });
  }
};

// Once WMI gives a value, even false, no registry key is tried.
TEST(AntivirusRule, WmiAnswerIsFinalWhenTheQueryRan) {
  AntivirusWorld world{false, {"SOFTWARE\\360sd"}, {}, {}};
  EXPECT_FALSE(world.Ask(kWindows7));
  EXPECT_TRUE(world.tried.empty());
  world.wmiAnswer = true;
  world.keys.clear();
  EXPECT_TRUE(world.Ask(kWindows7));
}

// Kinds below Windows 7 ask ROOT\SecurityCenter; Windows 7 and later ask ROOT\SecurityCenter2.
TEST(AntivirusRule, AsksSecurityCenter2FromWindows7On) {
  AntivirusWorld world{false, {}, {}, {}};
  world.Ask(kXp);
  world.Ask(kVista);
  world.Ask(kWindows7);
  world.Ask(kWindows8);
  EXPECT_EQ(world.asked, (std::vector<std::string>{"ROOT\\SecurityCenter", "ROOT\\SecurityCenter",
                                                   "ROOT\\SecurityCenter2", "ROOT\\SecurityCenter2"}));
}

// An empty WMI answer falls back to eight keys in a set order, stopping at the first present one:
// a match on the fifth key means five tries.
TEST(AntivirusRule, FallsBackToTheKeysInOrderWhenWmiCannotSay) {
  AntivirusWorld world{std::nullopt, {}, {}, {}};
  EXPECT_FALSE(world.Ask(kWindows7));
  EXPECT_EQ(world.tried,
            (std::vector<std::string>{"SOFTWARE\\360sd", "SOFTWARE\\Kaspersky", "SOFTWARE\\ravtask", "SOFTWARE\\KWatch",
                                      "SOFTWARE\\MSE", "SOFTWARE\\avast free Antivirus", "SOFTWARE\\AntiVir",
                                      "SOFTWARE\\G Data"}));
  world.tried.clear();
  world.keys = {"SOFTWARE\\MSE"};
  EXPECT_TRUE(world.Ask(kWindows7));
  EXPECT_EQ(world.tried.size(), 5u);
}

}  // namespace
