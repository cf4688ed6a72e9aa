/*
 * Loads the module as a data file, without running its code, and checks its resources. It checks
 * the control's strings, the dialog, type library and manifest entries, the toolbox bitmap's size
 * and depth, and both the fixed and string parts of the version resource.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/certstore/resource_ids.h"
#include "controls/certstore/tests/pellum_test_support.h"

namespace {

// The module's resources, read from the file without running it.
class ModuleResources : public ::testing::Test {
 protected:
  void SetUp() override {
    // LOAD_LIBRARY_AS_DATAFILE maps the file for resource reads only, so none of the module's code
    // runs.
    module_ = LoadLibraryExA(pellum_testing::PellumPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override { FreeLibrary(module_); }

  std::string String(UINT id) {
    char text[256] = {};
    // LoadStringA returns the number of characters copied, or 0 when the id is missing, which
    // yields an empty string. Strings of 256 characters or more are cut short by the buffer.
    const int length = LoadStringA(module_, id, text, sizeof text);
    return std::string(text, length > 0 ? static_cast<size_t>(length) : 0);
  }
  // FindResourceA takes the name before the type, the reverse of Has's own parameter order.
  bool Has(LPCSTR type, LPCSTR name) { return FindResourceA(module_, name, type) != nullptr; }

  HMODULE module_ = nullptr;
};

TEST_F(ModuleResources, CarryTheControlsTextsAndParts) {
  EXPECT_EQ(String(IDS_CONTROL_TYPE_NAME), "zelQWCOM11 Control");
  EXPECT_EQ(String(IDS_PROPPAGE_TYPE_NAME), "zelQWCOM11 Property Page");
  EXPECT_EQ(String(IDS_PROPPAGE_CAPTION), "General");
  EXPECT_TRUE(Has(RT_DIALOG, MAKEINTRESOURCEA(IDD_PROPPAGE)));
  EXPECT_TRUE(Has("TYPELIB", MAKEINTRESOURCEA(1)));
  EXPECT_TRUE(Has(RT_MANIFEST, MAKEINTRESOURCEA(2)));

  HRSRC bitmap = FindResourceA(module_, MAKEINTRESOURCEA(IDB_TOOLBOX), RT_BITMAP);
  ASSERT_NE(bitmap, nullptr);
  // The data of a bitmap resource begins with its BITMAPINFOHEADER, so the size and depth can be
  // read straight off the locked data.
  const auto* header = static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(module_, bitmap)));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->biWidth, 16);
  EXPECT_EQ(header->biHeight, 15);
  EXPECT_EQ(header->biBitCount, 4);
}

TEST_F(ModuleResources, NameTheModuleAndItsVersion) {
  const std::string path = pellum_testing::PellumPath();
  DWORD ignored = 0;
  // Returns 0 when the file has no version resource. That gives an empty vector, which the next
  // ASSERT catches.
  std::vector<BYTE> info(GetFileVersionInfoSizeA(path.c_str(), &ignored));
  ASSERT_FALSE(info.empty());
  ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT size = 0;
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &size));
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwFileVersionLS, (11u << 16) | 222u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwProductVersionLS, (11u << 16) | 222u);
  for (const auto& [field, value] : {std::pair<const char*, const char*>{"OriginalFilename", "Pellum.ocx"},
                                     {"InternalName", "Pellum"},
                                     {"ProductName", "Pellum"},
                                     {"FileVersion", "1.0.11.222"}}) {
    char* text = nullptr;
    // Every string field is looked up under one fixed StringFileInfo block. A module carrying only
    // a different block fails the ASSERT for each field.
    const std::string query = std::string("\\StringFileInfo\\040904B0\\") + field;
    ASSERT_TRUE(VerQueryValueA(info.data(), query.c_str(), reinterpret_cast<void**>(&text), &size)) << field;
    EXPECT_STREQ(text, value);
  }
}

}  // namespace
