// COM initialised on the calling thread for the owner's lifetime, and
// uninitialised only when this owner's initialisation succeeded.
#pragma once

#include <objbase.h>

namespace zel {

class ComApartment {
 public:
  ComApartment() : initialised_(SUCCEEDED(CoInitialize(nullptr))) {}
  ~ComApartment() {
    if (initialised_) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  bool initialised_;
};

}  // namespace zel
