// The service control manager and the process around Marrick, for real.
#pragma once

#include "common/win/unique_handle.h"
#include "tools/marrick/core/service_registration.h"

namespace marrick {

class Win32ServiceManager : public ServiceManager {
 public:
  bool Connect() override;
  bool OpenExisting() override;
  bool Create(const std::string& binaryPath) override;
  void Start() override;
  bool QueryStatus() override;
  uint32_t SendStop() override;
  bool Remove() override;

 private:
  // Declared first so that it is closed after the service handle.
  zel::UniqueServiceHandle manager_;
  zel::UniqueServiceHandle service_;
};

class Win32Environment : public Environment {
 public:
  Win32Environment();
  std::string ModuleDirectory() override;
  bool FileExists(const std::string& path) override;
  void Sleep(uint32_t milliseconds) override;
  void Print(const char* text) override;
};

}  // namespace marrick
