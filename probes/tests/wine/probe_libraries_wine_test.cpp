// The shipped libraries, loaded as the assistant loads them, over Wine's
// real SetupAPI and smart-card layer (no tokens present).
#include <windows.h>

#include <gtest/gtest.h>

#include "common/win/unique_handle.h"

namespace {

using ProbeExport = char*(__cdecl*)(void);

struct Loaded {
  zel::UniqueModule module;
  ProbeExport probe = nullptr;
};

Loaded Load(const char* fileName) {
  Loaded loaded;
  loaded.module.Reset(LoadLibraryA(fileName));
  if (loaded.module) {
    loaded.probe = reinterpret_cast<ProbeExport>(
        reinterpret_cast<void*>(GetProcAddress(loaded.module.Get(), "CK_IsTokenInsert")));
  }
  return loaded;
}

TEST(ProbeLibraries, TullonAnswersNullWhenNoTokenIsPresent) {
  Loaded tullon = Load("Tullon.dll");
  ASSERT_TRUE(tullon.module) << GetLastError();
  ASSERT_NE(tullon.probe, nullptr);
  EXPECT_EQ(tullon.probe(), nullptr);
  EXPECT_EQ(tullon.probe(), nullptr);
}

TEST(ProbeLibraries, DraxelAnswersAnEmptyTextWhenNoTokenIsPresent) {
  Loaded draxel = Load("Draxel.dll");
  ASSERT_TRUE(draxel.module) << GetLastError();
  ASSERT_NE(draxel.probe, nullptr);
  for (int call = 0; call < 2; ++call) {
    const char* text = draxel.probe();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
  }
}

TEST(ProbeLibraries, FennorAnswersAnEmptyTextAndLastErrorZeroWhenNoTokenIsPresent) {
  Loaded fennor = Load("Fennor.dll");
  ASSERT_TRUE(fennor.module) << GetLastError();
  ASSERT_NE(fennor.probe, nullptr);
  SetLastError(12345);
  const char* text = fennor.probe();
  DWORD error = GetLastError();
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(error, 0u);
}

TEST(ProbeLibraries, ExportTheProbeUndecoratedOnly) {
  for (const char* file : {"Tullon.dll", "Draxel.dll", "Fennor.dll"}) {
    zel::UniqueModule module(LoadLibraryA(file));
    ASSERT_TRUE(module) << file;
    EXPECT_EQ(GetProcAddress(module.Get(), "_CK_IsTokenInsert"), nullptr) << file;
    EXPECT_EQ(GetProcAddress(module.Get(), "_CK_IsTokenInsert@0"), nullptr) << file;
    EXPECT_NE(GetProcAddress(module.Get(), "CK_IsTokenInsert"), nullptr) << file;
  }
}

}  // namespace
