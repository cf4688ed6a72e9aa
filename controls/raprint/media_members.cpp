// The media, CSP and PIN members: calls into the card vendors' libraries.
#include <vector>

#include "controls/raprint/error_numbers.h"
#include "controls/raprint/gbk_texts.h"
#include "controls/raprint/library_location.h"
#include "controls/raprint/ra_control.h"

namespace zel::raprint {
namespace {

// InitCardOn rejects any user PIN that is not exactly this many bytes.
constexpr size_t kUserPinSize = 8;
// Check hands its export a zeroed buffer of this size and never reads it back.
constexpr size_t kCheckBufferSize = 256;
constexpr int32_t kGpkCardType = 1;

std::string WithNumber(const char* message, long long number) { return message + std::to_string(number); }

// Turns an export address into the typed function pointer; the type must match the export's real
// signature for the call to be defined.
template <typename Fn>
Fn As(void* address) {
  return reinterpret_cast<Fn>(address);
}

// A buffer for the length a size query returned, plus a zeroed terminator.
std::vector<char> AnswerBuffer(int length) { return std::vector<char>(length > 0 ? length + 1 : 1, '\0'); }

// The text in the buffer, never past its end.
std::string BufferText(const std::vector<char>& buffer) {
  std::string text(buffer.data(), buffer.size());
  // Cuts at the first NUL, or keeps the whole buffer when it has none.
  text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
  return text;
}

// One card type's unblock routine: the library file (null means the page-named provider), the
// export to call, and the return value that counts as success.
struct UnblockLibrary {
  const char* fileName;
  const char* exportName;
  int successValue;
};

// Indexed by card type 0 to 2, which RenewPinSteps range-checks before indexing.
const UnblockLibrary kUnblockLibraries[] = {
    {nullptr, "unlockpin", 0},
    {"GPKPin.dll", "PINUnblock", 1},
    {"UnblkPIN.dll", "?UnblkPIN@@YAHPAD0@Z", 0},
};

// The provider library only if the machine registered it; the page's name
// never reaches the loader.
std::unique_ptr<VendorLibrary> LoadProviderLibrary(RaPlatform& platform, const std::string& providerName,
                                                   unsigned long& error) {
  // Candidates are the registered CSP images followed by the vendors' libraries, and the first
  // match in that order wins.
  std::vector<std::string> registered = platform.RegisteredCspImages();
  for (std::string& path : VendorLibraryPaths(platform)) registered.push_back(std::move(path));
  const std::string path = RegisteredLibraryPath(providerName, registered, platform.SystemFolder());
  // A name that matches nothing registered fails without any load attempt.
  if (path.empty()) return nullptr;
  return platform.LoadVendorLibrary(path, error);
}

// A fixed unblock library from the system folder, else from the control's
// own folder; never from the current or the search path.
std::unique_ptr<VendorLibrary> LoadFixedLibrary(RaPlatform& platform, const char* fileName, unsigned long& error) {
  for (const std::string& folder : {platform.SystemFolder(), platform.ModuleFolder()}) {
    // An empty folder is skipped so a bare file name is never handed to the loader; the system
    // folder is tried first.
    if (folder.empty()) continue;
    std::unique_ptr<VendorLibrary> library = platform.LoadVendorLibrary(folder + fileName, error);
    if (library) return library;
  }
  return nullptr;
}

}  // namespace

// Finds the vendor library for the card type and kind, then looks up the export in it. On success
// the library is moved into the caller's pointer, so the caller keeps owning it while it calls the
// address. On failure it reports through Fail, returns null and leaves the caller's pointer
// untouched.
void* RaControl::BindExport(int32_t cardType, LibraryKind kind, const char* name,
                            std::unique_ptr<VendorLibrary>& library) {
  VendorLookup lookup = LookUpVendorLibrary(platform_, cardType, kind);
  if (lookup.error != kSuccess) {
    Fail(lookup.error, kMsgVendorLibraryFailed);
    return nullptr;
  }
  // The load error seeds the number shown when there is no library or no export.
  unsigned long error = lookup.loadError;
  void* address = lookup.library ? lookup.library->Find(name, error) : nullptr;
  if (!address) {
    Fail(kExportMissing, WithNumber(kMsgAddressError, error));
    return nullptr;
  }
  library = std::move(lookup.library);
  return address;
}

bool RaControl::InitCard(const Arg& userPin, int32_t cardType) {
  return ClearPinOnFailure(InitCardOn(userPin, nullptr, cardType));
}

bool RaControl::InitCardWithMediaId(const Arg& userPin, const Arg& mediaId, int32_t cardType) {
  // A missing media id is reported before any random PIN is generated.
  if (!mediaId) return ClearPinOnFailure(Fail(kMissingArgument, kMsgMissingArgument));
  return ClearPinOnFailure(InitCardOn(userPin, mediaId->c_str(), cardType));
}

bool RaControl::InitCardOn(const Arg& userPin, const char* mediaId, int32_t cardType) {
  if (!userPin) return Fail(kMissingArgument, kMsgMissingArgument);
  // The random PIN is regenerated before the length check and the library lookup, so it is
  // regenerated even when those then fail.
  if (!RegenerateRandomPin()) return Fail(kNoRandomNumber, kMsgNoRandomNumber);
  if (userPin->size() != kUserPinSize) return Fail(kUserPinLength, kMsgUserPinLength);
  std::unique_ptr<VendorLibrary> library;
  void* address = BindExport(cardType, LibraryKind::kHard, "InitCard", library);
  if (!address) return false;
  // The export gets the media id (null for InitCard), the user PIN and the new random PIN; a
  // nonzero return becomes the error number.
  const int result = As<InitCardFn>(address)(mediaId, userPin->c_str(), randomPin_.c_str());
  if (result != 0) return Fail(result, WithNumber(kMsgInitCardFailed, result));
  return Succeed(kSuccess);
}

bool RaControl::RandomPin(const Arg& oldPin, int32_t cardType) {
  return ClearPinOnFailure(ChangePinOn(oldPin, nullptr, cardType));
}

bool RaControl::RandomPinWithMediaId(const Arg& oldPin, const Arg& mediaId, int32_t cardType) {
  if (!mediaId) return ClearPinOnFailure(Fail(kMissingArgument, kMsgMissingArgument));
  return ClearPinOnFailure(ChangePinOn(oldPin, mediaId->c_str(), cardType));
}

bool RaControl::ChangePinOn(const Arg& oldPin, const char* mediaId, int32_t cardType) {
  // Unlike InitCardOn, this does not check the old PIN's length; only the vendor's ChangePIN sees
  // it.
  if (!oldPin) return Fail(kMissingArgument, kMsgMissingArgument);
  if (!RegenerateRandomPin()) return Fail(kNoRandomNumber, kMsgNoRandomNumber);
  std::unique_ptr<VendorLibrary> library;
  void* address = BindExport(cardType, LibraryKind::kHard, "ChangePIN", library);
  if (!address) return false;
  const int result = As<ChangePinFn>(address)(mediaId, oldPin->c_str(), randomPin_.c_str());
  if (result != 0) return Fail(result, WithNumber(kMsgChangePinFailed, result));
  return Succeed(kSuccess);
}

bool RaControl::RenewPin(const Arg& unlockPin, int32_t cardType) {
  if (RenewPinSteps(unlockPin, cardType)) return Succeed(kSuccess);
  // Whatever step failed, the random PIN is cleared and the error ends as kRenewPinFailed,
  // overriding the number the step passed to Fail.
  randomPin_.clear();
  error_ = kRenewPinFailed;
  return false;
}

// Shows the step's message; RenewPin sets the one error number of them all.
bool RaControl::RenewPinSteps(const Arg& unlockPin, int32_t cardType) {
  if (!unlockPin) return Fail(kRenewPinFailed, kMsgMissingArgument);
  if (!RegenerateRandomPin()) return Fail(kRenewPinFailed, kMsgNoRandomNumber);
  // Card types 0, 1 and 2 select the rows of kUnblockLibraries. Any other type fails before a
  // library is loaded.
  if (cardType < 0 || cardType > 2) return Fail(kRenewPinFailed, kMsgUnknownCardType);
  const UnblockLibrary& unblock = kUnblockLibraries[cardType];
  // Type 0 has no fixed file, so it needs a provider name set beforehand through SetProviderName.
  if (!unblock.fileName && providerName_.empty()) return Fail(kRenewPinFailed, kMsgNoProvider);
  unsigned long error = 0;
  std::unique_ptr<VendorLibrary> library = unblock.fileName ? LoadFixedLibrary(platform_, unblock.fileName, error)
                                                            : LoadProviderLibrary(platform_, providerName_, error);
  if (!library) return Fail(kRenewPinFailed, kMsgCannotLoadDriver);
  void* address = library->Find(unblock.exportName, error);
  if (!address) return Fail(kRenewPinFailed, WithNumber(kMsgAddressError, error));
  // The export takes writable char pointers, so both PINs are copied into local strings and those
  // copies are passed.
  std::string unlock = *unlockPin;
  std::string newPin = randomPin_;
  const int result = As<UnblockFn>(address)(&unlock[0], &newPin[0]);
  // Success is the row's own value: card type 1 succeeds only when PINUnblock returns 1, and the
  // other types only on 0.
  if (result != unblock.successValue) return Fail(kRenewPinFailed, WithNumber(kMsgUnlockFailed, result));
  return true;
}

bool RaControl::SetProviderName(const Arg& name) {
  // A missing name keeps the previous provider and is reported as a warning.
  if (!name) return Fail(kNothingToOutput, kMsgEmptyValue, MessageIcon::kWarning, kTitleWarning);
  providerName_ = *name;
  return Succeed(kSuccess);
}

bool RaControl::GetMediaId(int32_t cardType, std::optional<std::string>& result) {
  return VendorText(cardType, LibraryKind::kHard, "GetMediaID", nullptr, kMsgGetMediaIdFailed, result);
}

bool RaControl::CspName(int32_t cardType, std::optional<std::string>& result) {
  // CSPName is looked up in the soft library kind, unlike GetMediaID, which uses the hard kind.
  return VendorText(cardType, LibraryKind::kSoft, "CSPName", nullptr, kMsgCspNameFailed, result);
}

bool RaControl::GetDeviceId(int32_t cardType, const Arg& certDn, std::optional<std::string>& result) {
  // The certificate name is checked here because VendorText dereferences it without checking.
  if (!certDn) return Fail(kMissingArgument, kMsgMissingArgument);
  return VendorText(cardType, LibraryKind::kSoft, "GetDeviceSN", &certDn, kMsgDeviceIdFailed, result);
}

bool RaControl::GetCspName(int32_t cardType, const Arg& certDn, std::optional<std::string>& result) {
  if (!certDn) return Fail(kMissingArgument, kMsgMissingArgument);
  return VendorText(cardType, LibraryKind::kSoft, "GetCSPName", &certDn, kMsgCertCspNameFailed, result);
}

// A size query, then the call with a buffer of that length and a zeroed
// terminator; exports with a certificate name get it first in both calls.
bool RaControl::VendorText(int32_t cardType, LibraryKind kind, const char* exportName, const Arg* certDn,
                           const char* failureMessage, std::optional<std::string>& result) {
  std::unique_ptr<VendorLibrary> library;
  void* address = BindExport(cardType, kind, exportName, library);
  if (!address) return false;
  // Both calls of the pair go through this lambda, so the size query and the fill use the same
  // export signature.
  auto call = [&](char* buffer, int* length) {
    return certDn ? As<CertQueryFn>(address)((*certDn)->c_str(), buffer, length)
                  : As<GetMediaIdFn>(address)(buffer, length);
  };
  int length = 0;
  // The first call passes a null buffer and only reads back the length.
  int status = call(nullptr, &length);
  if (status != 0) return Fail(status, WithNumber(failureMessage, status));
  std::vector<char> buffer = AnswerBuffer(length);
  // The terminator slot is not offered to the export: a reported 12 gives a 13-byte buffer with 12
  // offered.
  int bufferLength = static_cast<int>(buffer.size()) - 1;
  status = call(buffer.data(), &bufferLength);
  if (status != 0) return Fail(status, WithNumber(failureMessage, status));
  // Rewriting the final byte keeps the text terminated whatever the export wrote.
  buffer.back() = '\0';
  result = BufferText(buffer);
  return Succeed(kSuccess);
}

bool RaControl::GetMediaIdCounts(int32_t cardType, std::optional<int32_t>& result) {
  std::unique_ptr<VendorLibrary> library;
  void* address = BindExport(cardType, LibraryKind::kHard, "GetListNum", library);
  if (!address) return false;
  // The count is passed on exactly as the export returns it.
  result = As<GetListNumFn>(address)();
  return Succeed(kSuccess);
}

bool RaControl::CheckDriver(int32_t cardType, std::optional<int32_t>& result) {
  return Check(cardType, "CheckDriver", result);
}
bool RaControl::CheckCsp(int32_t cardType, std::optional<int32_t>& result) {
  return Check(cardType, "CheckCSP", result);
}
bool RaControl::CheckDevice(int32_t cardType, std::optional<int32_t>& result) {
  return Check(cardType, "CheckDevice", result);
}

bool RaControl::Check(int32_t cardType, const char* exportName, std::optional<int32_t>& result) {
  std::unique_ptr<VendorLibrary> library;
  void* address = BindExport(cardType, LibraryKind::kHard, exportName, library);
  if (!address) return false;
  std::vector<char> buffer(kCheckBufferSize, '\0');
  // Any nonzero export result becomes 1 and zero stays 0.
  result = As<CheckFn>(address)(buffer.data()) != 0 ? 1 : 0;
  return Succeed(kSuccess);
}

bool RaControl::CheckDriverEdition(int32_t cardType, std::optional<std::string>& result) {
  VendorKey vendor = FindVendorKey(platform_, cardType);
  if (vendor.error != kSuccess) return Fail(vendor.error);
  std::vector<unsigned char> data;
  // Unlike the other members, this reports a failed read only through its return value. error_ is
  // still set to kSuccess, and the result is then an empty string.
  const bool read = vendor.key->ReadValue(kDriverEditionValue, data) == RegStatus::kOk;
  result = read ? ValueText(data) : std::string();
  error_ = kSuccess;
  return read;
}

bool RaControl::GetAllMediaId(std::optional<std::string>& result) {
  std::string list;
  const int32_t error = ScanAllMedia(list);
  // The result is set only when the scan finished; a registry failure leaves it unset.
  if (error == kSuccess) result = list;
  return Succeed(error);
}

bool RaControl::GetAllMediaIdCounts(std::optional<int32_t>& result) {
  std::string list;
  const int32_t error = ScanAllMedia(list);
  // The list is discarded; only the total gathered by the scan is returned.
  if (error == kSuccess) result = mediaTotal_;
  return Succeed(error);
}

// Every vendor's media identifiers joined by "|" and their counts summed
// into the media total; a vendor whose library or exports cannot be used
// is skipped, a registry failure stops the scan with its number.
int32_t RaControl::ScanAllMedia(std::string& list) {
  // Reset first so counts from an earlier scan never carry over. A scan that stops midway leaves a
  // partial total.
  mediaTotal_ = 0;
  std::unique_ptr<RegistryKey> root = platform_.OpenVendorRoot();
  if (!root) return kRegistryFailed;
  for (uint32_t index = 0;; ++index) {
    std::string name;
    const RegStatus listed = root->EnumSubkey(index, name);
    // Running out of subkeys is the only way the scan ends with success.
    if (listed == RegStatus::kNoMoreItems) return kSuccess;
    if (listed != RegStatus::kOk) return kRegistryFailed;
    std::unique_ptr<RegistryKey> vendor = root->OpenSubkey(name);
    if (!vendor) return kRegistryFailed;
    std::vector<unsigned char> path;
    const RegStatus read = vendor->ReadValue(kHardControlPathValue, path);
    // A missing or unreadable path value ends the whole scan, while an unusable library only skips
    // its vendor.
    if (read != RegStatus::kOk) return read == RegStatus::kNoMemory ? kRegistryNoMemory : kRegistryFailed;
    unsigned long error = 0;
    std::unique_ptr<VendorLibrary> library = platform_.LoadVendorLibrary(ValueText(path), error);
    void* getMediaId = library ? library->Find("GetMediaID", error) : nullptr;
    void* getListNum = library ? library->Find("GetListNum", error) : nullptr;
    // A vendor that lacks either export is skipped entirely, so its count is not added.
    if (!getMediaId || !getListNum) continue;
    int length = 0;
    if (As<GetMediaIdFn>(getMediaId)(nullptr, &length) != 0) continue;
    std::vector<char> buffer = AnswerBuffer(length);
    int bufferLength = static_cast<int>(buffer.size()) - 1;
    if (As<GetMediaIdFn>(getMediaId)(buffer.data(), &bufferLength) != 0) continue;
    buffer.back() = '\0';
    const std::string text = BufferText(buffer);
    // An identifier that would not fit whole is left out: script splits
    // the list at the bars and must never see half an identifier.
    const size_t joined = list.size() + (list.empty() ? 0 : 1) + text.size();
    // "A1" joined with "B2" gives "A1|B2", 5 bytes, which is kept only if it is within the limit.
    if (joined <= kMaxMediaListLength) list += (list.empty() ? "" : "|") + text;
    // The count is added even when the identifiers were left out of the list, so the total can
    // exceed what the list shows.
    mediaTotal_ += As<GetListNumFn>(getListNum)();
  }
}

}  // namespace zel::raprint
