/*
 * Binds the nine exports by ordinals 1 to 9 from the real DLL and checks that each ordinal
 * resolves to the same address as its name. The module handle and the bound table are
 * function-local statics, so loading and binding happen once per run, and a failure is remembered
 * rather than retried.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "envelope/tests/quillon_binding.h"

namespace {

const char* const kExportNames[] = {
    "genSymmetricKey",     "getAsymmetricalPublicKey", "getAsymmetricalPrivateKey",
    "gmEnvelopePacked",    "gmEnvelopeUnpacked",       "gmPublicKeyEncrypt",
    "gmPrivateKeyDecrypt", "gmSign",                   "gmVerify"};

// Loaded once for the whole run and kept: the exports are used until exit.
HMODULE QuillonModule() {
  // A null handle is cached as well, so a failed load is not retried by later callers.
  static HMODULE module = LoadLibraryA("Quillon.dll");
  return module;
}

// MAKEINTRESOURCEA passes the ordinal in place of a name pointer, which GetProcAddress treats as
// an ordinal lookup.
FARPROC ByOrdinal(WORD ordinal) { return GetProcAddress(QuillonModule(), MAKEINTRESOURCEA(ordinal)); }

template <typename F>
bool Bind(F* slot, WORD ordinal) {
  *slot = reinterpret_cast<F>(reinterpret_cast<void*>(ByOrdinal(ordinal)));
  return *slot != nullptr;
}

}  // namespace

const QuillonApi* BindQuillon() {
  static QuillonApi api;
  // The && chain stops at the first ordinal that does not resolve; the table may then be partly
  // filled, but null is returned.
  static const bool bound = QuillonModule() != nullptr && Bind(&api.genSymmetricKey, 1) &&
                            Bind(&api.getAsymmetricalPublicKey, 2) && Bind(&api.getAsymmetricalPrivateKey, 3) &&
                            Bind(&api.gmEnvelopePacked, 4) && Bind(&api.gmEnvelopeUnpacked, 5) &&
                            Bind(&api.gmPublicKeyEncrypt, 6) && Bind(&api.gmPrivateKeyDecrypt, 7) &&
                            Bind(&api.gmSign, 8) && Bind(&api.gmVerify, 9);
  return bound ? &api : nullptr;
}

TEST(QuillonModule, ExportsEachOrdinalUnderItsName) {
  ASSERT_NE(QuillonModule(), nullptr) << "LoadLibrary failed: " << GetLastError();
  // kExportNames is in ordinal order, so the name for ordinal n is at index n - 1.
  for (WORD ordinal = 1; ordinal <= 9; ++ordinal) {
    const char* name = kExportNames[ordinal - 1];
    FARPROC byName = GetProcAddress(QuillonModule(), name);
    EXPECT_NE(byName, nullptr) << name;
    EXPECT_EQ(byName, ByOrdinal(ordinal)) << name;
  }
}
