// Owners for the COM resources the WMI and firewall queries hold: interface
// pointers, BSTRs, VARIANTs and the apartment of one call.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include "common/win/unique_handle.h"

namespace zel_lua {

template <typename Interface>
struct ComInterfaceTraits : zel::NullIsInvalid<Interface*, nullptr> {
  static void Close(Interface* p) { p->Release(); }
};
template <typename Interface>
using ComPtr = zel::UniqueResource<ComInterfaceTraits<Interface>>;

struct BstrTraits : zel::NullIsInvalid<BSTR, nullptr> {
  static void Close(BSTR text) { SysFreeString(text); }
};
using UniqueBstr = zel::UniqueResource<BstrTraits>;

class UniqueVariant {
 public:
  UniqueVariant() { VariantInit(&value_); }
  ~UniqueVariant() { VariantClear(&value_); }
  UniqueVariant(const UniqueVariant&) = delete;
  UniqueVariant& operator=(const UniqueVariant&) = delete;

  VARIANT* Receive() {
    VariantClear(&value_);
    return &value_;
  }
  const VARIANT& Get() const { return value_; }

 private:
  VARIANT value_;
};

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
