// The control's platform on Windows: registry, library loading, message
// boxes, GUIDs, GDI printing on the default printer, the spooler's paper
// size and the PRN device. One per control instance (it owns the printer
// device context).
#pragma once

#include <windows.h>
#include <winspool.h>

#include "common/win/unique_handle.h"
#include "controls/raprint/ra_platform.h"

namespace zel::raprint {

struct DeviceContextTraits {
  using Type = HDC;
  static Type Invalid() { return nullptr; }
  static bool IsValid(Type dc) { return dc != nullptr; }
  static void Close(Type dc) { DeleteDC(dc); }
};

struct PrinterTraits {
  using Type = HANDLE;
  static Type Invalid() { return nullptr; }
  static bool IsValid(Type printer) { return printer != nullptr; }
  static void Close(Type printer) { ClosePrinter(printer); }
};

struct GlobalMemoryTraits {
  using Type = HGLOBAL;
  static Type Invalid() { return nullptr; }
  static bool IsValid(Type memory) { return memory != nullptr; }
  static void Close(Type memory) { GlobalFree(memory); }
};

class Win32Platform : public RaPlatform {
 public:
  void ShowMessage(const std::string& text, const std::string& title, MessageIcon icon) override;
  bool CreateGuidFirstField(uint32_t& field) override;
  std::string Today() override;
  std::unique_ptr<RegistryKey> OpenVendorRoot() override;
  std::unique_ptr<VendorLibrary> LoadVendorLibrary(const std::string& path, unsigned long& error) override;
  std::vector<std::string> RegisteredCspImages() override;
  std::string SystemFolder() override;
  std::string ModuleFolder() override;
  PrintStart StartPrintJob(const std::string& documentName) override;
  void DrawTextAt(int x, int y, const std::string& text) override;
  void EndPrintJob() override;
  PaperSizeResult SetPaperSize(int16_t length, int16_t width) override;
  void SendFileToLinePrinter(const std::string& fileName) override;

 private:
  UniqueResource<DeviceContextTraits> printerDc_;
};

}  // namespace zel::raprint
