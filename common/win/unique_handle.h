// One move-only owner for every kind of Win32 resource, parameterised by a
// traits class that says how to close it and which values mean "none".
// Closing keeps the thread's last-error value, so an error read after a
// failed call is never clobbered by cleanup on the way out.
#pragma once

#include <windows.h>
#include <wincrypt.h>
#include <wininet.h>

namespace zel {

template <typename Traits>
class UniqueResource {
 public:
  using Type = typename Traits::Type;

  UniqueResource() noexcept : value_(Traits::Invalid()) {}
  explicit UniqueResource(Type value) noexcept : value_(value) {}
  ~UniqueResource() { Reset(); }

  UniqueResource(UniqueResource&& other) noexcept : value_(other.Take()) {}
  UniqueResource& operator=(UniqueResource&& other) noexcept {
    if (this != &other) Reset(other.Take());
    return *this;
  }
  UniqueResource(const UniqueResource&) = delete;
  UniqueResource& operator=(const UniqueResource&) = delete;

  bool IsValid() const noexcept { return Traits::IsValid(value_); }
  explicit operator bool() const noexcept { return IsValid(); }
  Type Get() const noexcept { return value_; }

  // Gives up ownership without closing.
  Type Take() noexcept {
    Type value = value_;
    value_ = Traits::Invalid();
    return value;
  }

  void Reset(Type value = Traits::Invalid()) noexcept {
    if (Traits::IsValid(value_)) {
      DWORD saved = GetLastError();
      Traits::Close(value_);
      SetLastError(saved);
    }
    value_ = value;
  }

  // For APIs that return the resource through an out-parameter.
  Type* Receive() noexcept {
    Reset();
    return &value_;
  }

 private:
  Type value_;
};

template <typename T, T kInvalid>
struct NullIsInvalid {
  using Type = T;
  static Type Invalid() { return kInvalid; }
  static bool IsValid(Type value) { return value != kInvalid; }
};

// Kernel handles: some APIs fail with NULL, others with INVALID_HANDLE_VALUE.
struct KernelHandleTraits {
  using Type = HANDLE;
  static Type Invalid() { return nullptr; }
  static bool IsValid(Type h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void Close(Type h) { CloseHandle(h); }
};

struct FindHandleTraits {
  using Type = HANDLE;
  static Type Invalid() { return INVALID_HANDLE_VALUE; }
  static bool IsValid(Type h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void Close(Type h) { FindClose(h); }
};

struct RegKeyTraits : NullIsInvalid<HKEY, nullptr> {
  static void Close(Type key) { RegCloseKey(key); }
};

struct ModuleTraits : NullIsInvalid<HMODULE, nullptr> {
  static void Close(Type module) { FreeLibrary(module); }
};

struct ServiceHandleTraits : NullIsInvalid<SC_HANDLE, nullptr> {
  static void Close(Type h) { CloseServiceHandle(h); }
};

struct InternetHandleTraits : NullIsInvalid<HINTERNET, nullptr> {
  static void Close(Type h) { InternetCloseHandle(h); }
};

struct CertStoreTraits : NullIsInvalid<HCERTSTORE, nullptr> {
  static void Close(Type h) { CertCloseStore(h, 0); }
};

struct LocalMemoryTraits : NullIsInvalid<HLOCAL, nullptr> {
  static void Close(Type h) { LocalFree(h); }
};

using UniqueHandle = UniqueResource<KernelHandleTraits>;
using UniqueFindHandle = UniqueResource<FindHandleTraits>;
using UniqueRegKey = UniqueResource<RegKeyTraits>;
using UniqueModule = UniqueResource<ModuleTraits>;
using UniqueServiceHandle = UniqueResource<ServiceHandleTraits>;
using UniqueInternetHandle = UniqueResource<InternetHandleTraits>;
using UniqueCertStore = UniqueResource<CertStoreTraits>;
using UniqueLocalMemory = UniqueResource<LocalMemoryTraits>;

}  // namespace zel
