// The behaviour of one ctl4RA control: its state, every member of Ictl4RA
// in terms of ANSI texts, and the errorNo convention. A member returns
// true for S_OK and false for S_FALSE; it has shown its message and set
// the error number by then.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "controls/raprint/ra_platform.h"
#include "controls/raprint/vendor_binding.h"

namespace zel::raprint {

// A string argument after conversion; nullopt for a null string.
using Arg = std::optional<std::string>;

// CEA_Crypt.dll's exports.
struct CeaCrypt {
  int (*base64Decode)(const char* text, unsigned char* decoded, int textLength);
  int (*decrypt)(const unsigned char* data, unsigned char* plain, int length, const char* key, int keyLength);
};

// The random PIN for a GUID's first field: 8 upper-case hexadecimal digits.
std::string FormatRandomPin(uint32_t guidFirstField);

constexpr char kEnvelopeFileName[] = "tmpEnvelop.dat";
constexpr size_t kMaxMediaListLength = 2047;

class RaControl {
 public:
  RaControl(RaPlatform& platform, CeaCrypt crypt) : platform_(platform), crypt_(crypt) {}

  int32_t ErrorNo() const { return error_; }
  const std::string& RandomPin() const { return randomPin_; }
  const std::string& EnvelopeText() const { return envelope_; }

  // Printing.
  bool SetDocName(const Arg& name);
  bool StartPrint();
  bool PrintMsg(int x, int y, const Arg& message);
  bool PrintEncryptedMsg(int x, int y, const Arg& title, const Arg& encrypted);
  bool PrintRandomPin(int x, int y);
  bool EndPrint();
  bool SetPageSize(int pageLength, int pageWidth);
  bool SetEnvelopeData(const Arg& text);
  bool MakeVozeEnvelope(const Arg& referenceNo, const Arg& auditNo, const Arg& pfCustomId);
  bool MakeVevi2NumEnvelope(const Arg& refer, const Arg& auth, const Arg& enName, const Arg& icCardNo,
                            const Arg& caName, const Arg& date);
  bool MakeIcbcIcEnvelope(const Arg& icCardNo, const Arg& groupName, const Arg& enName, const Arg& date,
                          const Arg& docValue);
  bool PrintEnvelopeToLinePrinter();

  // Media, CSP and PIN operations.
  bool InitCard(const Arg& userPin, int32_t cardType);
  bool InitCardWithMediaId(const Arg& userPin, const Arg& mediaId, int32_t cardType);
  bool RandomPin(const Arg& oldPin, int32_t cardType);
  bool RandomPinWithMediaId(const Arg& oldPin, const Arg& mediaId, int32_t cardType);
  bool RenewPin(const Arg& unlockPin, int32_t cardType);
  bool SetProviderName(const Arg& name);
  bool GetMediaId(int32_t cardType, std::optional<std::string>& result);
  bool GetMediaIdCounts(int32_t cardType, std::optional<int32_t>& result);
  bool GetAllMediaId(std::optional<std::string>& result);
  bool GetAllMediaIdCounts(std::optional<int32_t>& result);
  bool CspName(int32_t cardType, std::optional<std::string>& result);
  bool GetDeviceId(int32_t cardType, const Arg& certDn, std::optional<std::string>& result);
  bool GetCspName(int32_t cardType, const Arg& certDn, std::optional<std::string>& result);
  bool CheckDriver(int32_t cardType, std::optional<int32_t>& result);
  bool CheckCsp(int32_t cardType, std::optional<int32_t>& result);
  bool CheckDevice(int32_t cardType, std::optional<int32_t>& result);
  bool CheckDriverEdition(int32_t cardType, std::optional<std::string>& result);

 private:
  bool Fail(int32_t error, const std::string& message = {}, MessageIcon icon = MessageIcon::kError,
            const char* title = nullptr);
  bool Succeed(int32_t error);
  bool RegenerateRandomPin();
  bool ClearPinOnFailure(bool succeeded);
  // The export of the vendor's library, or null after reporting the failure.
  void* BindExport(int32_t cardType, LibraryKind kind, const char* name, std::unique_ptr<VendorLibrary>& library);
  bool InitCardOn(const Arg& userPin, const char* mediaId, int32_t cardType);
  bool ChangePinOn(const Arg& oldPin, const char* mediaId, int32_t cardType);
  bool RenewPinSteps(const Arg& unlockPin, int32_t cardType);
  bool VendorText(int32_t cardType, LibraryKind kind, const char* exportName, const Arg* certDn,
                  const char* failureMessage, std::optional<std::string>& result);
  bool Check(int32_t cardType, const char* exportName, std::optional<int32_t>& result);
  int32_t ScanAllMedia(std::string& list);

  RaPlatform& platform_;
  CeaCrypt crypt_;
  int32_t error_ = 0;
  std::string documentName_;
  std::string envelope_;
  std::string providerName_;
  std::string randomPin_;
  int32_t mediaTotal_ = 0;
};

}  // namespace zel::raprint
