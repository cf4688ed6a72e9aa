// The settings key and the update context, in this test's own prefix.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "common/win/unique_handle.h"
#include "service/assistant_updater_win32.h"
#include "service/service_names.h"
#include "service/settings_registry_win32.h"
#include "service/tests/win32/wine_test_support.h"
#include "service/version.h"

namespace ostrel_test {
namespace {

using namespace ostrel;

// Name for this suite's settings key, kept apart from the names the other suites use.
constexpr char kName[] = "ZELBankSettingsTest";

// Deletes the key before and after each test, so each test starts with no key and leaves none
// behind.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { DeleteKey(); }
  void TearDown() override { DeleteKey(); }

  // The result is ignored, so a key that is already gone is not an error.
  static void DeleteKey() { RegDeleteKeyA(HKEY_LOCAL_MACHINE, SettingsKeyPath(kName).c_str()); }

  // Opens the key, creating it when absent; the returned handle closes it at scope end, so tests
  // that only need the key to exist drop the handle at once.
  static zel::UniqueRegKey CreateKey() {
    zel::UniqueRegKey key;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, SettingsKeyPath(kName).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                    key.Receive(), nullptr);
    return key;
  }

  // The size counts the terminating null, which REG_SZ data includes.
  static void SetText(HKEY key, const char* name, const std::string& value) {
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
  }

  static void SetNumber(HKEY key, const char* name, DWORD value) {
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  }

  // Reads a value through a fresh handle and reports its stored type through type. Any failure,
  // including a value too long for the 512-byte buffer, gives "(missing)".
  static std::string RawValue(const char* name, DWORD* type) {
    zel::UniqueRegKey key = CreateKey();
    // Zeroed, so text stored without a terminator still ends within the buffer when it is at most
    // 511 bytes.
    char buffer[512] = {};
    DWORD size = sizeof buffer;
    if (RegQueryValueExA(key.Get(), name, nullptr, type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS) {
      return "(missing)";
    }
    return std::string(buffer);  // Wine may store a terminator of its own
  }
};

TEST_F(SettingsTest, MissingValuesReadAsTheirDefaults) {
  CreateKey();
  UpdateSettings settings;
  // Set to a non-default value first, so reading 1 back shows that a missing value is reset to its
  // default rather than left as it was.
  settings.autoUpdate = 7;
  ASSERT_TRUE(ReadUpdateSettings(kName, &settings));
  EXPECT_EQ(settings.autoUpdate, 1u);
  EXPECT_EQ(settings.updateTimeCycle, 0u);
  EXPECT_EQ(settings.updateTime, "");
  EXPECT_EQ(settings.version, "");
  EXPECT_EQ(ReadServerUrl(kName), "");
  EXPECT_EQ(ReadInstallPath(kName), "");
}

TEST_F(SettingsTest, StoredValuesAreReadAndATooLongTextKeepsItsDefault) {
  zel::UniqueRegKey key = CreateKey();
  SetText(key.Get(), "UpdateTime", "2013-04-02");
  SetNumber(key.Get(), "AutoUpdate", 0);
  SetNumber(key.Get(), "UpdateTimeCycle", 7);
  SetText(key.Get(), "Version", "1.0.9.15");
  // A 300-character Path is refused and reads as empty, while the 259-character one below is read
  // in full.
  SetText(key.Get(), "Path", std::string(300, 'p'));
  UpdateSettings settings;
  ASSERT_TRUE(ReadUpdateSettings(kName, &settings));
  EXPECT_EQ(settings.updateTime, "2013-04-02");
  EXPECT_EQ(settings.autoUpdate, 0u);
  EXPECT_EQ(settings.updateTimeCycle, 7u);
  EXPECT_EQ(settings.version, "1.0.9.15");
  EXPECT_EQ(ReadInstallPath(kName), "");
  // The handle from CreateKey stays open, and this rewrite is seen by the next read.
  SetText(key.Get(), "Path", std::string(259, 'p'));
  EXPECT_EQ(ReadInstallPath(kName), std::string(259, 'p'));
}

struct StoredNumberCase {
  std::string bytes;
  uint32_t autoUpdate;
  uint32_t updateTimeCycle;
};

class StoredNumber : public SettingsTest, public ::testing::WithParamInterface<StoredNumberCase> {};

// Both numbers are stored as REG_BINARY with the case's bytes. The reader takes up to four bytes,
// low byte first: "\x07\x01" gives 7 + 1*256 = 263, and an empty value gives 0.
TEST_P(StoredNumber, IsReadAsTheBytesGiven) {
  zel::UniqueRegKey key = CreateKey();
  const std::string& bytes = GetParam().bytes;
  for (const char* name : {"AutoUpdate", "UpdateTimeCycle"}) {
    RegSetValueExA(key.Get(), name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(bytes.data()),
                   static_cast<DWORD>(bytes.size()));
  }
  UpdateSettings settings;
  ASSERT_TRUE(ReadUpdateSettings(kName, &settings));
  EXPECT_EQ(settings.autoUpdate, GetParam().autoUpdate);
  EXPECT_EQ(settings.updateTimeCycle, GetParam().updateTimeCycle);
}

// Longer than four bytes does not fit the read and keeps the defaults
// (1 and 0).
INSTANTIATE_TEST_SUITE_P(Cases, StoredNumber,
                         ::testing::Values(StoredNumberCase{std::string(1, '\0'), 0, 0},
                                           StoredNumberCase{"\x07", 7, 7},
                                           StoredNumberCase{"\x07\x01", 263, 263},
                                           StoredNumberCase{"", 0, 0},
                                           StoredNumberCase{std::string("\x05\0\0\0", 4), 5, 5},
                                           StoredNumberCase{std::string(8, '\0'), 1, 0}));

// With no key, every read and write fails, and the closing open still fails, so none of these
// calls creates the key.
TEST_F(SettingsTest, AMissingKeyIsNeverCreated) {
  UpdateSettings settings;
  EXPECT_FALSE(ReadUpdateSettings(kName, &settings));
  EXPECT_FALSE(WriteVersion(kName, "1.0.0.0"));
  EXPECT_FALSE(WriteUpdateTime(kName));
  EXPECT_FALSE(WriteAreaCode(kName, "0571"));
  WriteFirstAfterUpdate(kName);
  zel::UniqueRegKey key;
  EXPECT_NE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, SettingsKeyPath(kName).c_str(), 0, KEY_READ, key.Receive()),
            ERROR_SUCCESS);
}

// Version is stored as REG_SZ; UpdateTime is today's local date in the form FormatUpdateDate
// gives.
TEST_F(SettingsTest, WritesTheValuesTheAssistantReads) {
  CreateKey();
  ASSERT_TRUE(WriteVersion(kName, "1.0.10.2"));
  ASSERT_TRUE(WriteAreaCode(kName, "0571"));
  ASSERT_TRUE(WriteUpdateTime(kName));
  WriteFirstAfterUpdate(kName);
  DWORD type = 0;
  EXPECT_EQ(RawValue("Version", &type), "1.0.10.2");
  EXPECT_EQ(type, DWORD{REG_SZ});
  EXPECT_EQ(RawValue("AreaCode", &type), "0571");
  EXPECT_EQ(RawValue("FirstAfterUpdate", &type), "1");
  SYSTEMTIME now;
  GetLocalTime(&now);
  EXPECT_EQ(RawValue("UpdateTime", &type), FormatUpdateDate(Date{now.wYear, now.wMonth, now.wDay}));
}

// Token source that yields no token, so userToken() reads null.
HANDLE NoUser() { return nullptr; }

// An empty URL argument takes ServerURL from the key. The remote lists join the URL with "/", the
// installed list joins the install path with "\", and the downloaded optional list sits under
// DownLoad.
TEST_F(SettingsTest, TheUpdateContextTakesItsMembersFromCreatorAndKey) {
  RecordingLog log;
  zel::UniqueRegKey key = CreateKey();
  SetText(key.Get(), "ServerURL", "http://registry.test/quenbar");
  SetText(key.Get(), "Path", "C:\\Program Files\\ZEL");
  {
    CAssistantUpdater updater(log, kName, "", 1, "1.0.10.2", NoUser);
    EXPECT_EQ(updater.updateMode(), 1);
    EXPECT_EQ(updater.assistantName(), kName);
    EXPECT_EQ(updater.serverUrl(), "http://registry.test/quenbar");
    EXPECT_EQ(updater.installPath(), "C:\\Program Files\\ZEL");
    EXPECT_EQ(updater.serverVersion(), "1.0.10.2");
    EXPECT_EQ(updater.userToken(), nullptr);
    EXPECT_FALSE(updater.dontBotherMe());
    EXPECT_EQ(updater.paths().remoteList, "http://registry.test/quenbar/Digest.xml");
    EXPECT_EQ(updater.paths().downloadedOptionalList, "C:\\Program Files\\ZEL\\DownLoad\\Digest_n.xml");
    EXPECT_EQ(updater.paths().installedList, "C:\\Program Files\\ZEL\\Digest.xml");
  }
  // A non-empty URL argument wins over the key's ServerURL and feeds the remote list paths.
  CAssistantUpdater given(log, kName, "http://given.test/quenbar", 2, "", NoUser);
  EXPECT_EQ(given.serverUrl(), "http://given.test/quenbar");
  EXPECT_EQ(given.paths().remoteOptionalList, "http://given.test/quenbar/Digest_n.xml");
}

// Without a token source, the console user's token is queried; the comparison holds whether or not
// a console user exists.
TEST_F(SettingsTest, TheUpdateContextHoldsTheConsoleUsersTokenWhenThereIsOne) {
  RecordingLog log;
  CAssistantUpdater updater(log, kName, "", 0, "");
  zel::UniqueHandle expected(QueryConsoleUserToken());
  EXPECT_EQ(updater.userToken() != nullptr, expected.IsValid());
}

}  // namespace
}  // namespace ostrel_test
