/*
 * Tests table registration and removal against an in-memory registry, and checks Substitute with
 * parameterised cases. MemoryRegistry stores keys as full paths, creates ancestor keys implicitly,
 * and reports failure for one chosen path through failOn. ClassTable builds a NoRemove CLSID key
 * containing a ForceRemove class key with two subkeys, next to a plain top-level key, so every
 * test exercises each flag.
 */
#include "common/com/registry_table.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

using zel::com::KeyFlag;
using zel::com::RegKey;
using zel::com::Substitutions;

// A registry in memory: keys as full paths, values as "path|name".
class MemoryRegistry : public zel::com::RegistryWriter {
 public:
  bool CreateKey(const std::string& path) override {
    // For "A\\B\\C" this inserts "A" and "A\\B" before the full path, so a parent key exists for
    // every child.
    for (size_t pos = path.find('\\'); pos != std::string::npos; pos = path.find('\\', pos + 1)) {
      keys.insert(path.substr(0, pos));
    }
    keys.insert(path);
    // The key is recorded even when failure is reported; only the result changes.
    return path != failOn;
  }
  bool SetValue(const std::string& path, const std::string& name, const std::string& data) override {
    // Writing a value to a key that was never created fails, which catches a table that sets
    // values before creating the key.
    if (!keys.count(path)) return false;
    values[path + "|" + name] = data;
    return true;
  }
  bool DeleteTree(const std::string& path) override {
    for (auto it = keys.begin(); it != keys.end();) {
      it = Below(*it, path) ? keys.erase(it) : std::next(it);
    }
    for (auto it = values.begin(); it != values.end();) {
      // A value belongs to the key path before its '|'.
      it = Below(it->first.substr(0, it->first.find('|')), path) ? values.erase(it) : std::next(it);
    }
    return true;
  }

  std::set<std::string> keys;
  std::map<std::string, std::string> values;
  std::string failOn;

 private:
  static bool Below(const std::string& key, const std::string& path) {
    // The trailing backslash in the prefix keeps a delete of "CLSID\\{C1}" from also matching
    // "CLSID\\{C10}".
    return key == path || key.rfind(path + "\\", 0) == 0;
  }
};

const Substitutions kModule = {{"%MODULE%", "C:\\x\\Pellum.ocx"}};

std::vector<RegKey> ClassTable() {
  RegKey programmable{"Programmable", KeyFlag::kForceRemove, {}, {}};
  RegKey server{"InprocServer32", KeyFlag::kNone, {{"", "%MODULE%"}, {"ThreadingModel", "Apartment"}}, {}};
  RegKey clsid{"{C1}", KeyFlag::kForceRemove, {{"", "Store Class"}}, {programmable, server}};
  return {RegKey{"CLSID", KeyFlag::kNoRemove, {}, {clsid}}, RegKey{"Prog.1", KeyFlag::kNone, {{"", "Store"}}, {}}};
}

TEST(RegistrationTable, WritesKeysAndSubstitutedValues) {
  MemoryRegistry registry;
  ASSERT_TRUE(RegisterKeys(registry, ClassTable(), kModule));
  EXPECT_EQ(registry.values["CLSID\\{C1}|"], "Store Class");
  EXPECT_EQ(registry.values["CLSID\\{C1}\\InprocServer32|"], "C:\\x\\Pellum.ocx");
  EXPECT_EQ(registry.values["CLSID\\{C1}\\InprocServer32|ThreadingModel"], "Apartment");
  EXPECT_TRUE(registry.keys.count("CLSID\\{C1}\\Programmable"));
  EXPECT_EQ(registry.values["Prog.1|"], "Store");
}

TEST(RegistrationTable, ForceRemoveDropsWhatWasThereBefore) {
  MemoryRegistry registry;
  // A stale subkey and value under the class key stand for an earlier registration that
  // ForceRemove must wipe out.
  registry.CreateKey("CLSID\\{C1}\\Stale");
  registry.SetValue("CLSID\\{C1}", "Old", "x");
  registry.CreateKey("CLSID\\{Other}");
  ASSERT_TRUE(RegisterKeys(registry, ClassTable(), kModule));
  EXPECT_FALSE(registry.keys.count("CLSID\\{C1}\\Stale"));
  EXPECT_FALSE(registry.values.count("CLSID\\{C1}|Old"));
  // A sibling under the NoRemove CLSID key is not touched by ForceRemove on {C1}.
  EXPECT_TRUE(registry.keys.count("CLSID\\{Other}"));
}

TEST(RegistrationTable, RemovalKeepsNoRemoveKeysAndTheirOtherChildren) {
  MemoryRegistry registry;
  registry.CreateKey("CLSID\\{Other}");
  ASSERT_TRUE(RegisterKeys(registry, ClassTable(), kModule));
  ASSERT_TRUE(UnregisterKeys(registry, ClassTable(), kModule));
  // CLSID survives because it is NoRemove, and {Other} survives because it is not listed; {C1},
  // its subkeys and Prog.1 are all gone.
  EXPECT_EQ(registry.keys, (std::set<std::string>{"CLSID", "CLSID\\{Other}"}));
  EXPECT_TRUE(registry.values.empty());
}

TEST(RegistrationTable, StopsAtTheFirstFailure) {
  MemoryRegistry registry;
  registry.failOn = "CLSID\\{C1}";
  EXPECT_FALSE(RegisterKeys(registry, ClassTable(), kModule));
  // CreateKey fails on the class key, so the walk stops before it reaches the second top-level
  // key.
  EXPECT_FALSE(registry.keys.count("Prog.1"));
}

struct SubstitutionCase {
  const char* text;
  const char* expected;
};

class Substitution : public ::testing::TestWithParam<SubstitutionCase> {};

TEST_P(Substitution, ReplacesKnownPlaceholders) {
  const Substitutions table = {{"%MODULE%", "C:\\m.ocx"}, {"%APPID%", "{A}"}};
  EXPECT_EQ(zel::com::Substitute(GetParam().text, table), GetParam().expected);
}

// The cases cover a placeholder alone, one inside a path, one followed by text, an escaped percent
// sign, an unknown placeholder kept as written, a lone percent sign and empty text.
INSTANTIATE_TEST_SUITE_P(Cases, Substitution,
                         ::testing::Values(SubstitutionCase{"%MODULE%", "C:\\m.ocx"},
                                           SubstitutionCase{"AppID\\%APPID%", "AppID\\{A}"},
                                           SubstitutionCase{"%MODULE%, 1", "C:\\m.ocx, 1"},
                                           SubstitutionCase{"100%%", "100%"},
                                           SubstitutionCase{"%OTHER%", "%OTHER%"},
                                           SubstitutionCase{"50% left", "50% left"},
                                           SubstitutionCase{"", ""}));

}  // namespace
