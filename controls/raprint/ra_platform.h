// What the control needs from the system, behind narrow interfaces: the
// vendor registry, library loading, message boxes, GUIDs, the date, the
// GDI print job, the spooler's paper size and the line printer. The
// Windows implementation is platform_win32; tests put their own in place.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zel::raprint {

enum class RegStatus { kOk, kNoMoreItems, kFailed, kNoMemory };

class RegistryKey {
 public:
  virtual ~RegistryKey() = default;
  virtual RegStatus EnumSubkey(uint32_t index, std::string& name) = 0;
  // Opened for reading; null when it cannot be opened.
  virtual std::unique_ptr<RegistryKey> OpenSubkey(const std::string& name) = 0;
  // The value's raw bytes.
  virtual RegStatus ReadValue(const char* name, std::vector<unsigned char>& data) = 0;
};

class VendorLibrary {
 public:
  virtual ~VendorLibrary() = default;
  // The export's address, or null with the system error number.
  virtual void* Find(const char* exportName, unsigned long& error) = 0;
};

enum class MessageIcon { kError, kWarning };

enum class PrintStart { kOk, kNoDeviceContextReported, kNoDeviceContext, kAbortProcFailed, kStartDocFailed };

enum class PaperSizeResult {
  kOk,
  kOpenPrinterFailed,
  kPrinterInfoUnavailable,
  kFieldsUnsupported,
  kDocumentPropertiesFailed,
  kSetPrinterFailed
};

class RaPlatform {
 public:
  virtual ~RaPlatform() = default;

  virtual void ShowMessage(const std::string& text, const std::string& title, MessageIcon icon) = 0;
  virtual bool CreateGuidFirstField(uint32_t& field) = 0;
  // Local date as "%Y-%m-%d".
  virtual std::string Today() = 0;

  // HKEY_LOCAL_MACHINE\SOFTWARE\Pruvana\CertDllConfig; null when it cannot
  // be opened.
  virtual std::unique_ptr<RegistryKey> OpenVendorRoot() = 0;
  // Null with the system error number when the library cannot be loaded.
  virtual std::unique_ptr<VendorLibrary> LoadVendorLibrary(const std::string& path, unsigned long& error) = 0;
  // The libraries of the installed CSPs: each provider's "Image Path"
  // under HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Cryptography\Defaults\Provider,
  // environment references expanded.
  virtual std::vector<std::string> RegisteredCspImages() = 0;
  // The system folder and the control module's own folder, each with a
  // trailing backslash.
  virtual std::string SystemFolder() = 0;
  virtual std::string ModuleFolder() = 0;

  // The GDI job on the default printer: one open page between the two.
  virtual PrintStart StartPrintJob(const std::string& documentName) = 0;
  // No effect without an open job.
  virtual void DrawTextAt(int x, int y, const std::string& text) = 0;
  virtual void EndPrintJob() = 0;
  // Tenths of a millimetre, into the default printer's stored defaults.
  virtual PaperSizeResult SetPaperSize(int16_t length, int16_t width) = 0;

  // Sends the file, named relative to the current directory, to the line
  // printer and waits; the outcome is not reported.
  virtual void SendFileToLinePrinter(const std::string& fileName) = 0;
};

}  // namespace zel::raprint
