/*
 * Implements RaPlatform with Win32 calls: registry reads through Win32RegistryKey, vendor DLLs
 * through Win32Library, and message boxes, GUIDs, dates, GDI printing and spooler paper settings.
 * The one piece of state is printerDc_. StartPrintJob opens it with a document and a page.
 * DrawTextAt writes to it only while it is set, and EndPrintJob closes the page and document and
 * deletes it. SetPaperSize works apart from that job and rewrites the default printer's stored
 * device mode.
 */
#include "controls/raprint/platform_win32.h"

#include <commdlg.h>
#include <objbase.h>
#include <winspool.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "common/com/module.h"
#include "common/win/unique_handle.h"
#include "controls/raprint/library_location.h"
#include "controls/raprint/vendor_binding.h"

namespace zel::raprint {
namespace {

constexpr char kVendorRootPath[] = "SOFTWARE\\Pruvana\\CertDllConfig";
constexpr char kCspRootPath[] = "SOFTWARE\\Microsoft\\Cryptography\\Defaults\\Provider";
constexpr char kCspImageValue[] = "Image Path";
// A subkey name must fit kMaxSubkeyName with its terminator. The timeout caps how long each window
// can hold up the device-mode broadcast.
constexpr DWORD kMaxSubkeyName = 256;
constexpr UINT kDevModeBroadcastTimeoutMs = 1000;

class Win32RegistryKey : public RegistryKey {
 public:
  explicit Win32RegistryKey(HKEY key) : key_(key) {}

  // RegEnumKeyExA takes the buffer size in length and returns the name's length without its
  // terminator, so assign copies exactly the name. A name of 256 or more characters comes back as
  // kFailed.
  RegStatus EnumSubkey(uint32_t index, std::string& name) override {
    char buffer[kMaxSubkeyName] = {};
    DWORD length = kMaxSubkeyName;
    const LONG status = RegEnumKeyExA(key_.Get(), index, buffer, &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) return RegStatus::kNoMoreItems;
    if (status != ERROR_SUCCESS) return RegStatus::kFailed;
    name.assign(buffer, length);
    return RegStatus::kOk;
  }

  std::unique_ptr<RegistryKey> OpenSubkey(const std::string& name) override {
    HKEY subkey = nullptr;
    if (RegOpenKeyExA(key_.Get(), name.c_str(), 0, KEY_READ, &subkey) != ERROR_SUCCESS) return nullptr;
    return std::make_unique<Win32RegistryKey>(subkey);
  }

  // The first query learns the size. The second fills a zeroed buffer one byte longer, and data is
  // then cut to the size that query reports. A value that grows between the two calls makes the
  // second query fail.
  RegStatus ReadValue(const char* name, std::vector<unsigned char>& data) override {
    DWORD size = 0;
    if (RegQueryValueExA(key_.Get(), name, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) {
      return RegStatus::kFailed;
    }
    try {
      data.assign(size + 1, 0);
    } catch (const std::bad_alloc&) {
      return RegStatus::kNoMemory;
    }
    if (RegQueryValueExA(key_.Get(), name, nullptr, nullptr, data.data(), &size) != ERROR_SUCCESS) {
      return RegStatus::kFailed;
    }
    data.resize(size);
    return RegStatus::kOk;
  }

 private:
  UniqueRegKey key_;
};

class Win32Library : public VendorLibrary {
 public:
  explicit Win32Library(HMODULE module) : module_(module) {}
  void* Find(const char* exportName, unsigned long& error) override {
    FARPROC address = GetProcAddress(module_.Get(), exportName);
    if (!address) error = GetLastError();
    return reinterpret_cast<void*>(address);
  }

 private:
  UniqueModule module_;
};

// Keeps the page's thread answering while the spooler renders.
BOOL CALLBACK PumpingAbortProc(HDC, int) {
  MSG message;
  // Drains waiting messages without blocking. Returning TRUE always tells the spooler to go on, so
  // this proc never cancels the job.
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return TRUE;
}

std::string DefaultPrinterName() {
  DWORD size = 0;
  // The probe reports the size including the terminator. Zero means there is no default printer,
  // which gives an empty name.
  GetDefaultPrinterA(nullptr, &size);
  if (size == 0) return std::string();
  std::vector<char> name(size + 1, '\0');
  if (!GetDefaultPrinterA(name.data(), &size)) return std::string();
  return name.data();
}

using UniquePrinter = UniqueResource<PrinterTraits>;
using UniqueGlobal = UniqueResource<GlobalMemoryTraits>;

// The printer's level-2 information with a device mode, in global blocks
// the caller frees.
bool ReadPrinterInfo(HANDLE printer, std::string& name, UniqueGlobal& infoBlock, UniqueGlobal& devModeBlock) {
  // A probe call sizes level 2, which is then read into one zeroed, fixed GPTR block. When no
  // device mode is stored, DocumentPropertiesA sizes and fills devModeBlock, and info->pDevMode
  // points into it, so devModeBlock must outlive every use of info.
  DWORD needed = 0;
  GetPrinterA(printer, 2, nullptr, 0, &needed);
  if (needed == 0) return false;
  infoBlock.Reset(GlobalAlloc(GPTR, needed));
  if (!infoBlock || !GetPrinterA(printer, 2, static_cast<BYTE*>(infoBlock.Get()), needed, &needed)) return false;
  auto* info = static_cast<PRINTER_INFO_2A*>(infoBlock.Get());
  if (info->pDevMode) return true;
  const LONG size = DocumentPropertiesA(nullptr, printer, &name[0], nullptr, nullptr, 0);
  if (size <= 0) return false;
  devModeBlock.Reset(GlobalAlloc(GPTR, size));
  auto* devMode = static_cast<DEVMODEA*>(devModeBlock.Get());
  if (!devMode || DocumentPropertiesA(nullptr, printer, &name[0], devMode, nullptr, DM_OUT_BUFFER) != IDOK) {
    return false;
  }
  info->pDevMode = devMode;
  return true;
}

}  // namespace

void Win32Platform::ShowMessage(const std::string& text, const std::string& title, MessageIcon icon) {
  MessageBoxA(nullptr, text.c_str(), title.c_str(), icon == MessageIcon::kWarning ? MB_ICONWARNING : MB_ICONERROR);
}

bool Win32Platform::CreateGuidFirstField(uint32_t& field) {
  GUID guid;
  if (FAILED(CoCreateGuid(&guid))) return false;
  field = guid.Data1;
  return true;
}

std::string Win32Platform::Today() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  char text[16] = {};
  std::snprintf(text, sizeof text, "%04u-%02u-%02u", now.wYear, now.wMonth, now.wDay);
  return text;
}

std::unique_ptr<RegistryKey> Win32Platform::OpenVendorRoot() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kVendorRootPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return nullptr;
  return std::make_unique<Win32RegistryKey>(key);
}

// A full path also has its own dependencies looked up beside it first.
std::unique_ptr<VendorLibrary> Win32Platform::LoadVendorLibrary(const std::string& path, unsigned long& error) {
  // For a local path, LOAD_WITH_ALTERED_SEARCH_PATH makes the loader look for the DLL's
  // dependencies in its own folder first.
  const DWORD flags = FormOfLibraryName(path) == LibraryNameForm::kLocalPath ? LOAD_WITH_ALTERED_SEARCH_PATH : 0;
  HMODULE module = LoadLibraryExA(path.c_str(), nullptr, flags);
  if (!module) {
    error = GetLastError();
    return nullptr;
  }
  return std::make_unique<Win32Library>(module);
}

std::vector<std::string> Win32Platform::RegisteredCspImages() {
  std::vector<std::string> images;
  UniqueRegKey root;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kCspRootPath, 0, KEY_READ, root.Receive()) != ERROR_SUCCESS) return images;
  Win32RegistryKey providers(root.Take());
  std::string name;
  // The scan stops at the first status other than kOk, so an enumeration error ends it just like
  // running out of subkeys. A provider that cannot be opened or read is only skipped.
  for (uint32_t index = 0; providers.EnumSubkey(index, name) == RegStatus::kOk; ++index) {
    std::unique_ptr<RegistryKey> provider = providers.OpenSubkey(name);
    std::vector<unsigned char> data;
    if (!provider || provider->ReadValue(kCspImageValue, data) != RegStatus::kOk) continue;
    const std::string image = ValueText(data);
    char expanded[MAX_PATH] = {};
    // The return value counts the terminator, or gives the size needed when MAX_PATH is too small.
    // Only results from 1 to MAX_PATH are therefore complete.
    const DWORD length = ExpandEnvironmentStringsA(image.c_str(), expanded, MAX_PATH);
    if (length > 0 && length <= MAX_PATH) images.push_back(expanded);
  }
  return images;
}

std::string Win32Platform::SystemFolder() {
  char folder[MAX_PATH] = {};
  // The length excludes the terminator, or is the size required when the buffer is short, so both
  // 0 and MAX_PATH or more are failures.
  const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return std::string();
  return std::string(folder, length) + "\\";
}

std::string Win32Platform::ModuleFolder() { return com::ModuleDirectory(); }

PrintStart Win32Platform::StartPrintJob(const std::string& documentName) {
  PRINTDLGA dialog = {};
  dialog.lStructSize = sizeof dialog;
  // With these flags PrintDlgA shows no dialog and returns a DC for the default printer.
  dialog.Flags = PD_RETURNDEFAULT | PD_RETURNDC;
  const BOOL found = PrintDlgA(&dialog);
  // The device mode and names blocks go to GlobalFree wrappers, and only the DC is kept.
  UniqueGlobal devMode(dialog.hDevMode), devNames(dialog.hDevNames);
  if (!found || !dialog.hDC) {
    return CommDlgExtendedError() != 0 ? PrintStart::kNoDeviceContextReported : PrintStart::kNoDeviceContext;
  }
  // printerDc_ stays set if a later step fails, so EndPrintJob still releases it.
  printerDc_.Reset(dialog.hDC);
  if (SetAbortProc(printerDc_.Get(), PumpingAbortProc) == SP_ERROR) return PrintStart::kAbortProcFailed;
  DOCINFOA info = {};
  info.cbSize = sizeof info;
  info.lpszDocName = documentName.c_str();
  // Clearing the last error first means StartDocA counts as failed only when it returns zero or
  // less and also sets an error.
  SetLastError(ERROR_SUCCESS);
  if (StartDocA(printerDc_.Get(), &info) <= 0 && GetLastError() != ERROR_SUCCESS) return PrintStart::kStartDocFailed;
  StartPage(printerDc_.Get());
  return PrintStart::kOk;
}

void Win32Platform::DrawTextAt(int x, int y, const std::string& text) {
  if (printerDc_) TextOutA(printerDc_.Get(), x, y, text.data(), static_cast<int>(text.size()));
}

void Win32Platform::EndPrintJob() {
  if (!printerDc_) return;
  EndPage(printerDc_.Get());
  EndDoc(printerDc_.Get());
  printerDc_.Reset();
}

PaperSizeResult Win32Platform::SetPaperSize(int16_t length, int16_t width) {
  std::string name = DefaultPrinterName();
  PRINTER_DEFAULTSA defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  UniquePrinter printer;
  if (!OpenPrinterA(&name[0], printer.Receive(), &defaults)) return PaperSizeResult::kOpenPrinterFailed;
  UniqueGlobal infoBlock, devModeBlock;
  if (!ReadPrinterInfo(printer.Get(), name, infoBlock, devModeBlock)) return PaperSizeResult::kPrinterInfoUnavailable;
  auto* info = static_cast<PRINTER_INFO_2A*>(infoBlock.Get());
  DEVMODEA* devMode = info->pDevMode;
  constexpr DWORD kPaperFields = DM_PAPERLENGTH | DM_PAPERWIDTH;
  // Unless the driver lists both paper fields, nothing is changed.
  if ((devMode->dmFields & kPaperFields) != kPaperFields) return PaperSizeResult::kFieldsUnsupported;
  // dmFields is narrowed so DocumentPropertiesA merges only length and width into the stored mode.
  // For example, 2970 by 2100 is A4 portrait in tenths of a millimetre.
  devMode->dmFields = kPaperFields;
  devMode->dmPaperLength = length;
  devMode->dmPaperWidth = width;
  // A null descriptor leaves the printer's security untouched when SetPrinterA writes level 2.
  info->pSecurityDescriptor = nullptr;
  if (DocumentPropertiesA(nullptr, printer.Get(), &name[0], devMode, devMode, DM_IN_BUFFER | DM_OUT_BUFFER) != IDOK) {
    return PaperSizeResult::kDocumentPropertiesFailed;
  }
  if (!SetPrinterA(printer.Get(), 2, reinterpret_cast<BYTE*>(info), 0)) return PaperSizeResult::kSetPrinterFailed;
  // Other windows hear of the new defaults by printer name, and the broadcast's result is ignored.
  SendMessageTimeoutA(HWND_BROADCAST, WM_DEVMODECHANGE, 0, reinterpret_cast<LPARAM>(name.c_str()), SMTO_NORMAL,
                      kDevModeBroadcastTimeoutMs, nullptr);
  return PaperSizeResult::kOk;
}

void Win32Platform::SendFileToLinePrinter(const std::string& fileName) {
  const std::string command = "type " + fileName + " > prn";
  std::system(command.c_str());
}

}  // namespace zel::raprint
