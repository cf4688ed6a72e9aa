// The COM resources the WMI and firewall queries hold: the common owners
// for interface pointers, BSTRs and VARIANTs, and the apartment of one call.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include "common/com/com_ptr.h"

namespace zel_lua {

using zel::ComPtr;
using zel::UniqueBstr;
using zel::UniqueVariant;

// COM on the calling thread for one query; uninitialised only when the
// initialisation succeeded.
class ComApartment {
 public:
  explicit ComApartment(DWORD model) : result_(CoInitializeEx(nullptr, model)) {}
  ~ComApartment() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

  bool Entered() const { return SUCCEEDED(result_); }

 private:
  HRESULT result_;
};

}  // namespace zel_lua
