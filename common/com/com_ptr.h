// Owners for COM interface pointers, BSTRs, VARIANTs and task memory on
// the common owner template.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include "common/win/unique_handle.h"

namespace zel {

template <typename T>
struct ComTraits : NullIsInvalid<T*, nullptr> {
  static void Close(T* p) { p->Release(); }
};

template <typename T>
class ComPtr : public UniqueResource<ComTraits<T>> {
 public:
  using UniqueResource<ComTraits<T>>::UniqueResource;
  T* operator->() const noexcept { return this->Get(); }
};

struct BstrTraits : NullIsInvalid<BSTR, nullptr> {
  static void Close(BSTR text) { SysFreeString(text); }
};

using UniqueBstr = UniqueResource<BstrTraits>;

// Memory a COM call hands over with CoTaskMemAlloc.
template <typename T>
struct CoTaskMemTraits : NullIsInvalid<T*, nullptr> {
  static void Close(T* memory) { CoTaskMemFree(memory); }
};

template <typename T>
using UniqueCoTaskMem = UniqueResource<CoTaskMemTraits<T>>;

// For QueryInterface-style out-parameters.
template <typename T>
void** ReceiveAs(ComPtr<T>& owner) {
  return reinterpret_cast<void**>(owner.Receive());
}

class UniqueVariant {
 public:
  UniqueVariant() { VariantInit(&value_); }
  ~UniqueVariant() { VariantClear(&value_); }
  UniqueVariant(const UniqueVariant&) = delete;
  UniqueVariant& operator=(const UniqueVariant&) = delete;

  VARIANT* Get() { return &value_; }
  const VARIANT& operator*() const { return value_; }
  VARIANT* Receive() {
    VariantClear(&value_);
    return &value_;
  }

 private:
  VARIANT value_;
};

}  // namespace zel
