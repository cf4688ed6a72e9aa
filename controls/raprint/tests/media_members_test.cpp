// The vendor lookup, the error table and the media, CSP and PIN members,
// over an in-memory registry and vendor functions.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "controls/raprint/error_numbers.h"
#include "controls/raprint/gbk_texts.h"
#include "controls/raprint/ra_control.h"
#include "controls/raprint/tests/fake_platform.h"
#include "controls/raprint/tests/fake_vendor.h"
#include "testing/cea_crypt/cea_cipher.h"

namespace {

using namespace zel::raprint;
using namespace raprint_testing;

// Card type that the "VendorA" subkey registers; every member in the tables below is called with
// it, so each lookup has to step past the first subkey, which serves type 3.
constexpr int32_t kCardType = 7;
// VendorA's hard and soft library paths; kHardB serves as both paths of the "Other" vendor and
// later of VendorB.
const std::string kHardA = "C:\\vendors\\hard_a.dll";
const std::string kSoftA = "C:\\vendors\\soft_a.dll";
const std::string kHardB = "C:\\vendors\\hard_b.dll";

// Builds one vendor subkey: the ZELMID DWORD is the card type the vendor serves, and the two path
// values name the libraries the control may load for it.
FakeSubkey VendorKey(const std::string& name, uint32_t cardType, const std::string& hard, const std::string& soft) {
  return {name, true, {{"ZELMID", Dword(cardType)}, {"ZELHardCtrlPath", Text(hard)}, {"ZELSoftCtrlPath", Text(soft)}}};
}

// Subkey order matters to the cases: index 0 is "Other" (type 3) and index 1 is "VendorA"
// (kCardType), and the cases below address them by index.
class MediaMembers : public ::testing::Test {
 protected:
  void SetUp() override {
    // Vendor answers and call logs are reached through Vendor(n) rather than through the fixture,
    // so they are reset before each test.
    ResetVendors();
    platform_.subkeys = {VendorKey("Other", 3, kHardB, kHardB), VendorKey("VendorA", kCardType, kHardA, kSoftA)};
    // Both VendorA libraries answer through Vendor(0), so its call log records the calls whichever
    // of the two a member loads; kHardB answers through Vendor(1).
    platform_.libraries[kHardA] = VendorExports(0);
    platform_.libraries[kSoftA] = VendorExports(0);
    platform_.libraries[kHardB] = VendorExports(1);
  }

  // A failure is expected to show exactly one box, with the given text, the error title and the
  // error icon.
  std::vector<ShownMessage> ErrorBox(const std::string& text) { return {{text, kTitleError, MessageIcon::kError}}; }

  FakePlatform platform_;
  // platform_ is declared before control_, so it is constructed before it is handed to the
  // control.
  RaControl control_{platform_, {&cea_standin::Base64Decode, &cea_standin::Crypt}};
};

// One member that calls a vendor export, driven with card type kCardType.
struct VendorMember {
  // Used as the first half of the generated test name.
  const char* name;
  // Returns the member's success flag; members with an out value get a local optional that the
  // lambda then discards.
  std::function<bool(RaControl&)> call;
};

// Twelve members; kVendorErrors picks entries by index (0 initCard through 8 getCSPName), so
// reordering this table changes which member those cases exercise.
const VendorMember kVendorMembers[] = {
    {"initCard", [](RaControl& c) { return c.InitCard(std::string("12345678"), kCardType); }},
    {"initCardWithMediaID",
     [](RaControl& c) { return c.InitCardWithMediaId(std::string("12345678"), std::string("M1"), kCardType); }},
    {"randompin", [](RaControl& c) { return c.RandomPin(std::string("old"), kCardType); }},
    {"randomPinWithMediaID",
     [](RaControl& c) { return c.RandomPinWithMediaId(std::string("old"), std::string("M1"), kCardType); }},
    {"getMediaID", [](RaControl& c) { std::optional<std::string> r; return c.GetMediaId(kCardType, r); }},
    {"getMediaIDCounts", [](RaControl& c) { std::optional<int32_t> r; return c.GetMediaIdCounts(kCardType, r); }},
    {"CSPName", [](RaControl& c) { std::optional<std::string> r; return c.CspName(kCardType, r); }},
    {"getDeviceID",
     [](RaControl& c) { std::optional<std::string> r; return c.GetDeviceId(kCardType, std::string("CN=A"), r); }},
    {"getCSPName",
     [](RaControl& c) { std::optional<std::string> r; return c.GetCspName(kCardType, std::string("CN=A"), r); }},
    {"checkDriver", [](RaControl& c) { std::optional<int32_t> r; return c.CheckDriver(kCardType, r); }},
    {"checkCSP", [](RaControl& c) { std::optional<int32_t> r; return c.CheckCsp(kCardType, r); }},
    {"checkDevice", [](RaControl& c) { std::optional<int32_t> r; return c.CheckDevice(kCardType, r); }},
};

// A registry or library fault and what every vendor member then reports.
struct BindingCase {
  // Used as the second half of the generated test name.
  const char* name;
  // Breaks the fixture's platform before the member is called.
  std::function<void(FakePlatform&)> arrange;
  // The number ErrorNo must report afterwards.
  int32_t error;
  // The exact text of the single error box.
  std::string message;
};

// Index 1 is VendorA, the only subkey that matches kCardType.
void RemoveValue(FakePlatform& p, const char* value) {
  p.subkeys[1].values.erase(value);
}

// The libraries still load but expose nothing, so the failure comes at the export lookup rather
// than at the load.
void RemoveExports(FakePlatform& p) {
  p.libraries[kHardA].clear();
  p.libraries[kSoftA].clear();
}

// Each case breaks one step of the lookup: root key, enumeration, subkey open, type read, path
// read, library load and export lookup. SubkeyUnreadable and TypeValueMissing break the
// non-matching "Other" subkey, so a fault in any subkey read before the match fails the whole
// lookup. Both library cases report kExportMissing, and the load and export failures differ only
// in the number appended to kMsgAddressError.
const BindingCase kBindingCases[] = {
    {"NoKey", [](FakePlatform& p) { p.rootExists = false; }, kRegistryFailed, kMsgVendorLibraryFailed},
    {"NoMatchingType", [](FakePlatform& p) { p.subkeys[1].values["ZELMID"] = Dword(8); }, kNoVendorForCardType,
     kMsgVendorLibraryFailed},
    {"EmptyKey", [](FakePlatform& p) { p.subkeys.clear(); }, kNoVendorForCardType, kMsgVendorLibraryFailed},
    {"EnumerationFails",
     [](FakePlatform& p) {
       // With VendorA gone, no subkey matches before enumeration reports a failure, and the
       // expected number is kRegistryFailed rather than the kNoVendorForCardType of EmptyKey.
       p.subkeys.pop_back();
       // Enumeration now ends on this status after the listed subkeys.
       p.enumFailureAt = RegStatus::kFailed;
     },
     kRegistryFailed, kMsgVendorLibraryFailed},
    {"SubkeyUnreadable", [](FakePlatform& p) { p.subkeys[0].opens = false; }, kRegistryFailed,
     kMsgVendorLibraryFailed},
    {"TypeValueMissing", [](FakePlatform& p) { p.subkeys[0].values.erase("ZELMID"); }, kRegistryFailed,
     kMsgVendorLibraryFailed},
    {"TypeValueNoMemory", [](FakePlatform& p) { p.subkeys[0].values["ZELMID"].status = RegStatus::kNoMemory; },
     kRegistryNoMemory, kMsgVendorLibraryFailed},
    {"PathsMissing",
     [](FakePlatform& p) {
       // Both paths go, so the case fails whichever library the member needs.
       RemoveValue(p, "ZELHardCtrlPath");
       RemoveValue(p, "ZELSoftCtrlPath");
     },
     kRegistryFailed, kMsgVendorLibraryFailed},
    {"PathsNoMemory",
     [](FakePlatform& p) {
       // An out-of-memory read of either path must surface as kRegistryNoMemory, not as
       // kRegistryFailed.
       p.subkeys[1].values["ZELHardCtrlPath"].status = RegStatus::kNoMemory;
       p.subkeys[1].values["ZELSoftCtrlPath"].status = RegStatus::kNoMemory;
     },
     kRegistryNoMemory, kMsgVendorLibraryFailed},
    {"LibraryMissing",
     [](FakePlatform& p) {
       // Erasing the entries makes the load itself fail.
       p.libraries.erase(kHardA);
       p.libraries.erase(kSoftA);
     },
     kExportMissing, std::string(kMsgAddressError) + "126"},
    {"ExportMissing", RemoveExports, kExportMissing, std::string(kMsgAddressError) + "127"},
};

// Runs every member against every binding fault, 12 × 11 = 132 tests.
class BindingFailures : public MediaMembers,
                        public ::testing::WithParamInterface<std::tuple<VendorMember, BindingCase>> {};

TEST_P(BindingFailures, ShowTheMessageSetTheNumberAndReleaseTheLibrary) {
  const auto& [member, failure] = GetParam();
  // The fault is applied after SetUp, so it changes only the registry and libraries the fixture
  // built.
  failure.arrange(platform_);
  EXPECT_FALSE(member.call(control_));
  EXPECT_EQ(control_.ErrorNo(), failure.error);
  EXPECT_EQ(platform_.messages, ErrorBox(failure.message));
  // Any library loaded before the failure must already be released.
  EXPECT_EQ(platform_.liveLibraries, 0);
  // No vendor export may run once the binding fails.
  EXPECT_TRUE(Vendor(0).calls.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, BindingFailures,
                         ::testing::Combine(::testing::ValuesIn(kVendorMembers), ::testing::ValuesIn(kBindingCases)),
                         [](const auto& info) {
                           // For example "initCard_NoKey".
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// VendorB is appended after VendorA with the same card type; the lookup stops at the first match,
// so only kHardA is loaded and the answer comes from Vendor(0).
TEST_F(MediaMembers, TheFirstOfTwoVendorsWithTheSameTypeIsUsed) {
  platform_.subkeys.push_back(VendorKey("VendorB", kCardType, kHardB, kHardB));
  Vendor(0).text = "FROM-A";
  Vendor(1).text = "FROM-B";
  std::optional<std::string> id;
  EXPECT_TRUE(control_.GetMediaId(kCardType, id));
  EXPECT_EQ(id, "FROM-A");
  EXPECT_EQ(platform_.loaded, std::vector<std::string>{kHardA});
  // The library is released once the member returns.
  EXPECT_EQ(platform_.liveLibraries, 0);
}

// A member that takes a subject loads the soft library, not the hard one.
TEST_F(MediaMembers, SoftMembersLoadTheSoftLibraryAndPassTheSubjectFirst) {
  Vendor(0).text = "Vendor CSP";
  std::optional<std::string> name;
  EXPECT_TRUE(control_.GetCspName(kCardType, std::string("CN=Token User"), name));
  EXPECT_EQ(name, "Vendor CSP");
  EXPECT_EQ(platform_.loaded, std::vector<std::string>{kSoftA});
  // The export is called twice: first with a null buffer and size 0, then with a buffer of size
  // 10, the length of "Vendor CSP".
  EXPECT_EQ(Vendor(0).calls,
            (std::vector<std::string>{"GetCSPName(CN=Token User,(null),0)", "GetCSPName(CN=Token User,buffer,10)"}));
  EXPECT_EQ(control_.ErrorNo(), 0);
}

// A vendor export's error number N, shown after the member's message.
struct VendorErrorCase {
  const char* name;
  // Sets the failing result on Vendor(0), the vendor that kCardType resolves to.
  std::function<void(VendorAnswers&)> arrange;
  std::function<bool(RaControl&)> call;
  // The member's message; the vendor's number is appended to it.
  const char* message;
};

// cardResult fails the init and change exports. sizeQueryResult fails the first of the two text
// calls and fillResult the second; getMediaID is checked at both steps. Every case returns 5, so
// the box text must end in "5".
const VendorErrorCase kVendorErrors[] = {
    {"InitCard", [](VendorAnswers& v) { v.cardResult = 5; }, kVendorMembers[0].call, kMsgInitCardFailed},
    {"InitCardWithMediaId", [](VendorAnswers& v) { v.cardResult = 5; }, kVendorMembers[1].call, kMsgInitCardFailed},
    {"ChangePin", [](VendorAnswers& v) { v.cardResult = 5; }, kVendorMembers[2].call, kMsgChangePinFailed},
    {"ChangePinWithMediaId", [](VendorAnswers& v) { v.cardResult = 5; }, kVendorMembers[3].call,
     kMsgChangePinFailed},
    {"MediaIdSizeQuery", [](VendorAnswers& v) { v.sizeQueryResult = 5; }, kVendorMembers[4].call,
     kMsgGetMediaIdFailed},
    {"MediaIdFill", [](VendorAnswers& v) { v.fillResult = 5; }, kVendorMembers[4].call, kMsgGetMediaIdFailed},
    {"CspName", [](VendorAnswers& v) { v.fillResult = 5; }, kVendorMembers[6].call, kMsgCspNameFailed},
    {"DeviceId", [](VendorAnswers& v) { v.sizeQueryResult = 5; }, kVendorMembers[7].call, kMsgDeviceIdFailed},
    {"CertCspName", [](VendorAnswers& v) { v.fillResult = 5; }, kVendorMembers[8].call, kMsgCertCspNameFailed},
};

class VendorErrors : public MediaMembers, public ::testing::WithParamInterface<VendorErrorCase> {};

TEST_P(VendorErrors, AreShownAndStoredAsReturned) {
  GetParam().arrange(Vendor(0));
  EXPECT_FALSE(GetParam().call(control_));
  // The vendor's own number is stored unchanged as the error number.
  EXPECT_EQ(control_.ErrorNo(), 5);
  EXPECT_EQ(platform_.messages, ErrorBox(std::string(GetParam().message) + "5"));
  // A failed member leaves no random PIN, including the two that generate one before calling the
  // vendor.
  EXPECT_EQ(control_.RandomPin(), "");
  EXPECT_EQ(platform_.liveLibraries, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, VendorErrors, ::testing::ValuesIn(kVendorErrors),
                         [](const auto& info) { return std::string(info.param.name); });

// The InitCard export receives media id, user PIN and the new random PIN, in that order; without a
// media id the first argument is logged as "(null)".
TEST_F(MediaMembers, InitCardHandsTheNewRandomPinToTheCardAndKeepsIt) {
  EXPECT_TRUE(control_.InitCard(std::string("12345678"), kCardType));
  // The PIN handed to the card stays readable through RandomPin after success.
  EXPECT_EQ(control_.RandomPin(), "0012ABCD");
  EXPECT_EQ(control_.ErrorNo(), 0);
  EXPECT_EQ(Vendor(0).calls, std::vector<std::string>{"InitCard((null),12345678,0012ABCD)"});
  EXPECT_TRUE(control_.InitCardWithMediaId(std::string("87654321"), std::string("MEDIA9"), kCardType));
  // A second call generates a fresh PIN, "0012ABCE", rather than reusing the stored one.
  EXPECT_EQ(Vendor(0).calls.back(), "InitCard(MEDIA9,87654321,0012ABCE)");
  EXPECT_TRUE(platform_.messages.empty());
}

// ChangePIN receives media id, old PIN and new random PIN, in that order.
TEST_F(MediaMembers, RandomPinHandsTheOldAndTheNewPinToTheCard) {
  EXPECT_TRUE(control_.RandomPinWithMediaId(std::string("old"), std::string("MEDIA9"), kCardType));
  EXPECT_EQ(Vendor(0).calls, std::vector<std::string>{"ChangePIN(MEDIA9,old,0012ABCD)"});
  EXPECT_EQ(control_.RandomPin(), "0012ABCD");
}

// Argument and generator failures of the four PIN members.
struct PinFailureCase {
  const char* name;
  std::function<bool(RaControl&)> call;
  // False makes the platform's random-number source fail.
  bool guidWorks;
  int32_t error;
  const char* message;
};

// The user PIN must be exactly eight characters: 6 and 9 are rejected, and "12345678" passes in
// the other tests. Missing arguments and a failing generator each get their own number and
// message.
const PinFailureCase kPinFailures[] = {
    {"ShortUserPin", [](RaControl& c) { return c.InitCard(std::string("123456"), kCardType); }, true,
     kUserPinLength, kMsgUserPinLength},
    {"LongUserPin",
     [](RaControl& c) { return c.InitCardWithMediaId(std::string("123456789"), std::string("M"), kCardType); }, true,
     kUserPinLength, kMsgUserPinLength},
    {"NoUserPin", [](RaControl& c) { return c.InitCard(std::nullopt, kCardType); }, true, kMissingArgument,
     kMsgMissingArgument},
    {"NoMediaIdToInit",
     [](RaControl& c) { return c.InitCardWithMediaId(std::string("12345678"), std::nullopt, kCardType); }, true,
     kMissingArgument, kMsgMissingArgument},
    {"NoOldPin", [](RaControl& c) { return c.RandomPin(std::nullopt, kCardType); }, true, kMissingArgument,
     kMsgMissingArgument},
    {"NoMediaIdToChange",
     [](RaControl& c) { return c.RandomPinWithMediaId(std::string("old"), std::nullopt, kCardType); }, true,
     kMissingArgument, kMsgMissingArgument},
    {"NoGuidToInit", [](RaControl& c) { return c.InitCard(std::string("12345678"), kCardType); }, false,
     kNoRandomNumber, kMsgNoRandomNumber},
    {"NoGuidToChange", [](RaControl& c) { return c.RandomPin(std::string("old"), kCardType); }, false,
     kNoRandomNumber, kMsgNoRandomNumber},
};

class PinFailures : public MediaMembers, public ::testing::WithParamInterface<PinFailureCase> {};

// A successful InitCard first stores a random PIN, so each failure has to clear it.
TEST_P(PinFailures, ClearTheRandomPinSetBefore) {
  ASSERT_TRUE(control_.InitCard(std::string("12345678"), kCardType));
  ASSERT_FALSE(control_.RandomPin().empty());
  // Only calls made by the failing member remain in the log that is checked at the end.
  Vendor(0).calls.clear();
  platform_.guidWorks = GetParam().guidWorks;
  EXPECT_FALSE(GetParam().call(control_));
  EXPECT_EQ(control_.ErrorNo(), GetParam().error);
  EXPECT_EQ(platform_.messages, ErrorBox(GetParam().message));
  EXPECT_EQ(control_.RandomPin(), "");
  // Argument and generator failures stop before any vendor export runs.
  EXPECT_TRUE(Vendor(0).calls.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, PinFailures, ::testing::ValuesIn(kPinFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// renewPin: the unblock library by card type and its success value.
struct RenewCase {
  const char* name;
  // 0 selects the provider library, 1 GPKPin.dll and 2 UnblkPIN.dll; any other value, including
  // -1, is rejected.
  int32_t cardType;
  // Whether SetProviderName is called first; only card type 0 needs it.
  bool setProvider;
  bool libraryPresent;
  bool exportPresent;
  // What the unblock export returns. Success is 0 for the provider and UnblkPIN, but 1 for GPKPin.
  int result;
  std::string message;  // empty: success
};

// Every failure case appends the export's result to kMsgUnlockFailed, except load, export,
// provider and card-type faults, which have messages of their own.
const RenewCase kRenewCases[] = {
    {"ProviderSucceedsOnZero", 0, true, true, true, 0, ""},
    {"ProviderFailsOnOne", 0, true, true, true, 1, std::string(kMsgUnlockFailed) + "1"},
    {"NoProvider", 0, false, true, true, 0, kMsgNoProvider},
    {"ProviderNotLoadable", 0, true, false, true, 0, kMsgCannotLoadDriver},
    {"ProviderWithoutExport", 0, true, true, false, 0, std::string(kMsgAddressError) + "127"},
    {"GpkSucceedsOnOne", 1, false, true, true, 1, ""},
    {"GpkFailsOnZero", 1, false, true, true, 0, std::string(kMsgUnlockFailed) + "0"},
    {"GpkNotLoadable", 1, false, false, true, 1, kMsgCannotLoadDriver},
    {"UnblkSucceedsOnZero", 2, false, true, true, 0, ""},
    {"UnblkFailsOnOther", 2, false, true, true, -3, std::string(kMsgUnlockFailed) + "-3"},
    {"UnblkWithoutExport", 2, false, true, false, 0, std::string(kMsgAddressError) + "127"},
    {"UnknownCardType", 3, true, true, true, 0, kMsgUnknownCardType},
    {"NegativeCardType", -1, true, true, true, 0, kMsgUnknownCardType},
};

class RenewPin : public MediaMembers, public ::testing::WithParamInterface<RenewCase> {};

TEST_P(RenewPin, UnblocksThroughTheLibraryOfTheCardType) {
  const RenewCase& c = GetParam();
  const std::string provider = "C:\\vendors\\provider.dll";
  // The provider is registered as a CSP image, which is what lets SetProviderName select it.
  platform_.cspImages = {provider};
  // Indexed by card type, paired with files.
  const char* exports[] = {"unlockpin", "PINUnblock", "?UnblkPIN@@YAHPAD0@Z"};
  const std::string files[] = {provider, platform_.systemFolder + "GPKPin.dll",
                               platform_.systemFolder + "UnblkPIN.dll"};
  // Each library is registered, empty when exportPresent is false, so the test can tell a missing
  // library from a missing export.
  for (int type = 0; type < 3; ++type) {
    if (c.libraryPresent) platform_.libraries[files[type]] = {};
    if (c.libraryPresent && c.exportPresent) platform_.libraries[files[type]][exports[type]] = UnblockFunction();
  }
  if (c.setProvider) {
    ASSERT_TRUE(control_.SetProviderName(provider));
  }
  // InitCard stores "0012ABCD" first, so a successful RenewPin must replace it with the next PIN,
  // "0012ABCE".
  ASSERT_TRUE(control_.InitCard(std::string("12345678"), kCardType));
  Unblock().result = c.result;

  const bool succeeded = control_.RenewPin(std::string("UNLOCK"), c.cardType);
  if (c.message.empty()) {
    EXPECT_TRUE(succeeded);
    EXPECT_EQ(control_.ErrorNo(), 0);
    EXPECT_EQ(control_.RandomPin(), "0012ABCE");
    // The unblock export receives the unlock PIN and then the new random PIN.
    EXPECT_EQ(Unblock().calls, std::vector<std::string>{"UNLOCK,0012ABCE"});
    EXPECT_TRUE(platform_.messages.empty());
  } else {
    EXPECT_FALSE(succeeded);
    // Every RenewPin failure maps to kRenewPinFailed, whatever the message says.
    EXPECT_EQ(control_.ErrorNo(), kRenewPinFailed);
    EXPECT_EQ(control_.RandomPin(), "");
    EXPECT_EQ(platform_.messages, ErrorBox(c.message));
  }
  // The unblock library is released on every outcome.
  EXPECT_EQ(platform_.liveLibraries, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, RenewPin, ::testing::ValuesIn(kRenewCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The provider name only selects a registered library; whatever it names
// otherwise is never loaded.
struct ProviderCase {
  const char* name;
  std::string providerName;
  std::string loaded;  // empty: nothing is loaded
};

// The only registered CSP image in these cases.
const std::string kCspImage = "C:\\Program Files\\Vendor\\csp_unblock.dll";

// A registered library is matched by file name or by full path without regard to case, as "PROGRAM
// FILES" shows, and the vendor libraries named in the registry count as registered. UNC, URL,
// relative and unregistered names load nothing.
const ProviderCase kProviderCases[] = {
    {"CspImageByFileName", "csp_unblock.dll", kCspImage},
    {"CspImageByPath", "C:\\PROGRAM FILES\\Vendor\\csp_unblock.dll", kCspImage},
    {"VendorLibraryByFileName", "hard_a.dll", kHardA},
    {"Unc", "\\\\host\\share\\csp_unblock.dll", ""},
    {"Url", "http://evil.test/csp_unblock.dll", ""},
    {"RelativeWithFolder", "Vendor\\csp_unblock.dll", ""},
    {"UnregisteredPath", "C:\\Temp\\csp_unblock.dll", ""},
    {"UnregisteredFileName", "evil.dll", ""},
};

class ProviderLibrary : public MediaMembers, public ::testing::WithParamInterface<ProviderCase> {};

TEST_P(ProviderLibrary, IsLoadedOnlyFromARegisteredPlace) {
  const ProviderCase& c = GetParam();
  platform_.cspImages = {kCspImage};
  // Every path, including the given name itself, is loadable with the export, so a refused load
  // comes from the selection and not from a missing library.
  for (const std::string& path : {kCspImage, kHardA, std::string("C:\\Temp\\csp_unblock.dll"),
                                  std::string("\\\\host\\share\\csp_unblock.dll"), c.providerName}) {
    platform_.libraries[path]["unlockpin"] = UnblockFunction();
  }
  ASSERT_TRUE(control_.SetProviderName(c.providerName));
  Unblock().result = 0;
  // Card type 0 unblocks through the provider.
  const bool succeeded = control_.RenewPin(std::string("UNLOCK"), 0);
  EXPECT_EQ(succeeded, !c.loaded.empty());
  // The loaded path is the registered one, not the name as given.
  EXPECT_EQ(platform_.loaded, c.loaded.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.loaded});
  if (c.loaded.empty()) {
    EXPECT_EQ(control_.ErrorNo(), kRenewPinFailed);
    EXPECT_EQ(platform_.messages, ErrorBox(kMsgCannotLoadDriver));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ProviderLibrary, ::testing::ValuesIn(kProviderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// "loaded" lists load attempts. Here the system-folder copy is absent, so the attempt there fails
// before the module-folder copy loads.
TEST_F(MediaMembers, FixedUnblockLibrariesComeFromTheSystemFolderThenTheControlsFolder) {
  const std::string inModuleFolder = platform_.moduleFolder + "GPKPin.dll";
  // An entry under the bare file name is never tried, since it does not appear in "loaded".
  platform_.libraries["GPKPin.dll"]["PINUnblock"] = UnblockFunction();
  platform_.libraries[inModuleFolder]["PINUnblock"] = UnblockFunction();
  Unblock().result = 1;
  EXPECT_TRUE(control_.RenewPin(std::string("UNLOCK"), 1));
  EXPECT_EQ(platform_.loaded,
            (std::vector<std::string>{platform_.systemFolder + "GPKPin.dll", inModuleFolder}));
  platform_.loaded.clear();
  platform_.libraries.erase(inModuleFolder);
  // With both copies gone, both places are tried and RenewPin fails.
  EXPECT_FALSE(control_.RenewPin(std::string("UNLOCK"), 1));
  EXPECT_EQ(platform_.loaded.size(), 2u);
  EXPECT_EQ(control_.ErrorNo(), kRenewPinFailed);
}

// RenewPin reports kRenewPinFailed where the other PIN members report kMissingArgument or
// kNoRandomNumber, though the messages are the same.
TEST_F(MediaMembers, RenewPinWithoutUnlockPinFailsWithItsOwnNumber) {
  EXPECT_FALSE(control_.RenewPin(std::nullopt, 1));
  EXPECT_EQ(control_.ErrorNo(), kRenewPinFailed);
  EXPECT_EQ(platform_.messages, ErrorBox(kMsgMissingArgument));
  platform_.messages.clear();
  platform_.guidWorks = false;
  EXPECT_FALSE(control_.RenewPin(std::string("U"), 1));
  EXPECT_EQ(control_.ErrorNo(), kRenewPinFailed);
  EXPECT_EQ(platform_.messages, ErrorBox(kMsgNoRandomNumber));
}

// A missing provider name is shown with the warning title and icon and sets kNothingToOutput.
TEST_F(MediaMembers, ProviderNameMissingIsAWarning) {
  EXPECT_FALSE(control_.SetProviderName(std::nullopt));
  EXPECT_EQ(control_.ErrorNo(), kNothingToOutput);
  EXPECT_EQ(platform_.messages,
            (std::vector<ShownMessage>{{kMsgEmptyValue, kTitleWarning, MessageIcon::kWarning}}));
}

TEST_F(MediaMembers, GetMediaIdCountsReturnsTheVendorsCount) {
  Vendor(0).listNum = 3;
  std::optional<int32_t> count;
  EXPECT_TRUE(control_.GetMediaIdCounts(kCardType, count));
  EXPECT_EQ(count, 3);
}

// Each pair is the vendor's check result and the value the member must report.
class Checks : public MediaMembers, public ::testing::WithParamInterface<std::pair<int, int>> {};

// Every non-zero result, -1 included, is reported as 1, and only 0 as 0.
TEST_P(Checks, AnswerOneForAnyNonZeroResult) {
  Vendor(0).checkResult = GetParam().first;
  for (auto check : {&RaControl::CheckDriver, &RaControl::CheckCsp, &RaControl::CheckDevice}) {
    std::optional<int32_t> passed;
    EXPECT_TRUE((control_.*check)(kCardType, passed));
    EXPECT_EQ(passed, GetParam().second);
    // The buffer handed to the export is zeroed before each of the three checks.
    EXPECT_TRUE(Vendor(0).checkBufferZeroed);
  }
}

INSTANTIATE_TEST_SUITE_P(Results, Checks,
                         ::testing::Values(std::pair<int, int>{7, 1}, std::pair<int, int>{1, 1},
                                           std::pair<int, int>{-1, 1}, std::pair<int, int>{0, 0}));

TEST_F(MediaMembers, DriverEditionComesFromTheRegistryWithoutALibrary) {
  // The edition value is read from VendorA's subkey.
  platform_.subkeys[1].values["ZELCtrlEdition"] = Text("3.2.1");
  std::optional<std::string> edition;
  EXPECT_TRUE(control_.CheckDriverEdition(kCardType, edition));
  EXPECT_EQ(edition, "3.2.1");
  // The edition is read from the registry alone, so no library is loaded.
  EXPECT_TRUE(platform_.loaded.empty());
}

TEST_F(MediaMembers, DriverEditionMissingIsAnEmptyTextWithSFalse) {
  std::optional<std::string> edition;
  // A missing value gives false with an empty text, and it is not treated as an error.
  EXPECT_FALSE(control_.CheckDriverEdition(kCardType, edition));
  EXPECT_EQ(edition, "");
  EXPECT_EQ(control_.ErrorNo(), 0);
  EXPECT_TRUE(platform_.messages.empty());
}

TEST_F(MediaMembers, DriverEditionRegistryFailuresShowNothing) {
  std::optional<std::string> edition;
  // Type 8 matches no subkey.
  EXPECT_FALSE(control_.CheckDriverEdition(8, edition));
  EXPECT_EQ(control_.ErrorNo(), kNoVendorForCardType);
  // The out-of-memory read is on "Other", the subkey read before the match.
  platform_.subkeys[0].values["ZELMID"].status = RegStatus::kNoMemory;
  EXPECT_FALSE(control_.CheckDriverEdition(kCardType, edition));
  EXPECT_EQ(control_.ErrorNo(), kRegistryNoMemory);
  platform_.rootExists = false;
  EXPECT_FALSE(control_.CheckDriverEdition(kCardType, edition));
  EXPECT_EQ(control_.ErrorNo(), kRegistryFailed);
  // None of the three failures gives the output a value.
  EXPECT_FALSE(edition.has_value());
  // Registry failures set a number but show no box.
  EXPECT_TRUE(platform_.messages.empty());
}

class AllMedia : public MediaMembers {
 protected:
  void SetUp() override {
    MediaMembers::SetUp();
    // Two vendors, of types 1 and 2. A's hard library answers through Vendor(0) and B's through
    // Vendor(1).
    platform_.subkeys = {VendorKey("A", 1, kHardA, kSoftA), VendorKey("B", 2, kHardB, kHardB)};
    Vendor(0).text = "A1";
    Vendor(0).listNum = 2;
    Vendor(1).text = "B2";
    Vendor(1).listNum = 3;
  }

  // Fails the test if the member reports failure, then returns what it produced.
  std::optional<std::string> List() {
    std::optional<std::string> list;
    EXPECT_TRUE(control_.GetAllMediaId(list));
    return list;
  }
  std::optional<int32_t> Total() {
    std::optional<int32_t> total;
    EXPECT_TRUE(control_.GetAllMediaIdCounts(total));
    return total;
  }
};

// Identifiers are joined with "|" in subkey order, and the counts are summed, 2 + 3 = 5.
TEST_F(AllMedia, JoinsEveryVendorsIdentifiersAndSumsTheCounts) {
  EXPECT_EQ(List(), "A1|B2");
  EXPECT_EQ(Total(), 5);
  EXPECT_EQ(control_.ErrorNo(), 0);
  EXPECT_EQ(platform_.liveLibraries, 0);
}

// A vendor that fails to load is skipped, not reported.
TEST_F(AllMedia, SkipsAVendorWhoseLibraryIsMissing) {
  platform_.libraries.erase(kHardA);
  EXPECT_EQ(List(), "B2");
  EXPECT_EQ(Total(), 3);
}

// B lacks GetListNum, so B is left out of the list as well as the total.
TEST_F(AllMedia, SkipsAVendorWithoutOneOfTheExports) {
  platform_.libraries[kHardB].erase("GetListNum");
  EXPECT_EQ(List(), "A1");
  EXPECT_EQ(Total(), 2);
}

TEST_F(AllMedia, SkipsAVendorWhoseQueryFails) {
  // A's failing fill leaves only B in the list.
  Vendor(0).fillResult = 9;
  EXPECT_EQ(List(), "B2");
  // Restored, so A's count of 2 is what remains once B's size query fails.
  Vendor(0).fillResult = 0;
  Vendor(1).sizeQueryResult = 9;
  // B's failing size query also drops B's count from the total.
  EXPECT_EQ(Total(), 2);
}

// With no subkeys the members succeed with "" and 0.
TEST_F(AllMedia, AnEmptyKeyGivesTheEmptyList) {
  platform_.subkeys.clear();
  EXPECT_EQ(List(), "");
  EXPECT_EQ(Total(), 0);
  EXPECT_EQ(control_.ErrorNo(), 0);
}

TEST_F(AllMedia, ARegistryFailureGivesNoResultAndNoMessage) {
  // Index 1 is now vendor B. A registry fault in any subkey fails the whole member, unlike the
  // load faults above, which only skip a vendor.
  platform_.subkeys[1].values.erase("ZELHardCtrlPath");
  EXPECT_EQ(List(), std::nullopt);
  EXPECT_EQ(control_.ErrorNo(), kRegistryFailed);
  platform_.subkeys[1].values["ZELHardCtrlPath"].status = RegStatus::kNoMemory;
  EXPECT_EQ(Total(), std::nullopt);
  EXPECT_EQ(control_.ErrorNo(), kRegistryNoMemory);
  platform_.rootExists = false;
  EXPECT_EQ(List(), std::nullopt);
  EXPECT_EQ(control_.ErrorNo(), kRegistryFailed);
  EXPECT_TRUE(platform_.messages.empty());
  EXPECT_EQ(platform_.liveLibraries, 0);
}

// 2000 + 1 + 47 = 2048 exceeds 2047, so B's text is left out entirely rather than cut. At 46, the
// sum of 2047 fits, and B's count is included either way.
TEST_F(AllMedia, NeverGrowsPast2047Characters) {
  Vendor(0).text = std::string(2000, 'a');
  Vendor(1).text = std::string(47, 'b');
  EXPECT_EQ(List(), std::string(2000, 'a'));  // 2048 with the bar: left out
  EXPECT_EQ(Total(), 5);
  Vendor(1).text = std::string(46, 'b');
  EXPECT_EQ(List(), std::string(2000, 'a') + "|" + std::string(46, 'b'));
}

}  // namespace
