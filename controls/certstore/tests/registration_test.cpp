/*
 * Checks what registering and unregistering the module writes under HKEY_CLASSES_ROOT. A
 * parameterized suite compares one registry value per row of a table against the expected text. A
 * standalone test registers, checks the marker keys and resolves the ProgID through COM. It then
 * unregisters, checks that the module's own keys are gone while shared parents and category
 * descriptions stay, and registers again so the module ends up registered.
 */
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <string>

#include "controls/certstore/tests/pellum_test_support.h"
#include "testing/com_test_support/com_test_support.h"

namespace {

using pellum_testing::KeyExists;
using pellum_testing::PellumPath;
using pellum_testing::Regsvr32;
using pellum_testing::ValueOf;

// Class, AppID and type library keys are checked both as table rows and as keys that must vanish
// on unregistration.
const std::string kStoreClass = "CLSID\\{1086BE51-00F5-4371-A449-9A2DECE1B138}";
const std::string kControlClass = "CLSID\\{7086638C-552E-4C1E-91ED-00A258135BDB}";
const std::string kPageClass = "CLSID\\{6D4F2A73-FEC9-4D4F-AD67-6A304C6DE9DC}";
const std::string kAppId = "AppID\\{CCAD75CB-AD0B-4D08-8DD1-59FA6DDC22C0}";
const std::string kTypeLib = "TypeLib\\{1BFA72EF-7937-46F9-A45E-189B0E97B620}";
// The category ids hold descriptions that the table checks under value "409". The standalone test
// expects them to survive unregistration.
const std::string kSafeForInitializing = "{7DD95802-9882-11CF-9FA9-00AA006C42C4}";
const std::string kSafeForScripting = "{7DD95801-9882-11CF-9FA9-00AA006C42C4}";

using ValueCase = zel_com_testing::RegistryValueCase;

// Registers once for the suite; the last test removes it again.
class Registered : public zel_com_testing::RegisteredModule<&PellumPath> {};

// Expected text goes through WithModulePath, so rows written with %MODULE% are compared against
// the module's own path. The key is printed on failure to identify the row.
TEST_P(Registered, WritesTheValue) {
  ASSERT_TRUE(registered_);
  EXPECT_EQ(ValueOf(GetParam().key, GetParam().name),
            zel_com_testing::WithModulePath(GetParam().expected, PellumPath()))
      << GetParam().key;
}

// Each row gives a key, a value name ("" for the default value) and the expected string.
// "%MODULE%, 1" expects the module path followed by ", 1".
INSTANTIATE_TEST_SUITE_P(
    Keys, Registered,
    ::testing::Values(
        ValueCase{kAppId, "", "zelQWCOM11"},
        ValueCase{"AppID\\zelQWCOM11.DLL", "AppID", "{CCAD75CB-AD0B-4D08-8DD1-59FA6DDC22C0}"},
        ValueCase{"zelQWCOM11.Store.1", "", "Store Class"},
        ValueCase{"zelQWCOM11.Store.1\\CLSID", "", "{1086BE51-00F5-4371-A449-9A2DECE1B138}"},
        ValueCase{"zelQWCOM11.Store", "", "Store Class"},
        ValueCase{"zelQWCOM11.Store\\CLSID", "", "{1086BE51-00F5-4371-A449-9A2DECE1B138}"},
        ValueCase{"zelQWCOM11.Store\\CurVer", "", "zelQWCOM11.Store.1"},
        ValueCase{kStoreClass, "", "Store Class"},
        ValueCase{kStoreClass + "\\ProgID", "", "zelQWCOM11.Store.1"},
        ValueCase{kStoreClass + "\\VersionIndependentProgID", "", "zelQWCOM11.Store"},
        ValueCase{kStoreClass + "\\InprocServer32", "", "%MODULE%"},
        ValueCase{kStoreClass + "\\InprocServer32", "ThreadingModel", "Apartment"},
        ValueCase{kStoreClass + "\\TypeLib", "", "{1BFA72EF-7937-46F9-A45E-189B0E97B620}"},
        ValueCase{"ZELQWCOM11.zelQWCOM11Ctrl.1", "", "zelQWCOM11 Control"},
        ValueCase{"ZELQWCOM11.zelQWCOM11Ctrl.1\\CLSID", "", "{7086638C-552E-4C1E-91ED-00A258135BDB}"},
        ValueCase{kControlClass, "", "zelQWCOM11 Control"},
        ValueCase{kControlClass + "\\ProgID", "", "ZELQWCOM11.zelQWCOM11Ctrl.1"},
        ValueCase{kControlClass + "\\InprocServer32", "", "%MODULE%"},
        ValueCase{kControlClass + "\\InprocServer32", "ThreadingModel", "Apartment"},
        ValueCase{kControlClass + "\\MiscStatus\\1", "", "131217"},
        ValueCase{kControlClass + "\\ToolboxBitmap32", "", "%MODULE%, 1"},
        ValueCase{kControlClass + "\\TypeLib", "", "{1BFA72EF-7937-46F9-A45E-189B0E97B620}"},
        ValueCase{kControlClass + "\\Version", "", "1.0"},
        ValueCase{kPageClass, "", "zelQWCOM11 Property Page"},
        ValueCase{kPageClass + "\\InprocServer32", "", "%MODULE%"},
        ValueCase{kTypeLib + "\\1.0", "", "zelQWCOM11 ActiveX Control module"},
        ValueCase{kTypeLib + "\\1.0\\409\\win32", "", "%MODULE%"},
        ValueCase{"Component Categories\\" + kSafeForInitializing, "409",
                  "Controls safely initializable from persistent data!"},
        ValueCase{"Component Categories\\" + kSafeForScripting, "409", "Controls safely scriptable!"}));

TEST(Registration, MarksOnlyTheStoreSafeAndRemovesWhatItWrote) {
  ASSERT_TRUE(Regsvr32(false));
  EXPECT_TRUE(KeyExists(kStoreClass + "\\Programmable"));
  EXPECT_TRUE(KeyExists(kControlClass + "\\Control"));
  EXPECT_TRUE(KeyExists(kStoreClass + "\\Implemented Categories\\" + kSafeForInitializing));
  EXPECT_TRUE(KeyExists(kStoreClass + "\\Implemented Categories\\" + kSafeForScripting));
  // Only the Store carries the safety categories. The control must have neither categories nor
  // Insertable.
  EXPECT_FALSE(KeyExists(kControlClass + "\\Implemented Categories"));
  EXPECT_FALSE(KeyExists(kControlClass + "\\Insertable"));

  CLSID resolved = {};
  // Resolving the version-independent ProgID through COM proves the registry entries work
  // together, not just that they exist. StringFromGUID2 needs 39 characters with braces, which
  // fits in 40.
  ASSERT_EQ(CLSIDFromProgID(L"zelQWCOM11.Store", &resolved), S_OK);
  wchar_t text[40] = {};
  StringFromGUID2(resolved, text, 40);
  EXPECT_STREQ(text, L"{1086BE51-00F5-4371-A449-9A2DECE1B138}");

  ASSERT_TRUE(Regsvr32(true));
  // Every key the module owns must be gone after unregistration, including its AppID, class,
  // ProgID and type library keys.
  for (const std::string& key : {kAppId, std::string("AppID\\zelQWCOM11.DLL"), std::string("zelQWCOM11.Store.1"),
                                 std::string("zelQWCOM11.Store"), kStoreClass, kControlClass, kPageClass,
                                 std::string("ZELQWCOM11.zelQWCOM11Ctrl.1"), kTypeLib}) {
    EXPECT_FALSE(KeyExists(key)) << key;
  }
  // Shared parent keys and the category descriptions must survive, since other components use them
  // too.
  EXPECT_TRUE(KeyExists("AppID"));
  EXPECT_TRUE(KeyExists("CLSID"));
  EXPECT_EQ(ValueOf("Component Categories\\" + kSafeForScripting, "409"), "Controls safely scriptable!");
  EXPECT_EQ(ValueOf("Component Categories\\" + kSafeForInitializing, "409"),
            "Controls safely initializable from persistent data!");

  // Registration again after removal restores everything.
  EXPECT_TRUE(Regsvr32(false));
  // With no substitution, InprocServer32 must equal the module path exactly. The module is left
  // registered afterwards.
  EXPECT_EQ(ValueOf(kStoreClass + "\\InprocServer32"), PellumPath());
}

}  // namespace
