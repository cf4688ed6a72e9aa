// The registration tables' operations on one root key of the real registry.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <vector>

#include "common/com/registry_table.h"

namespace zel::com {

class Win32RegistryWriter : public RegistryWriter {
 public:
  explicit Win32RegistryWriter(HKEY root) : root_(root) {}

  bool CreateKey(const std::string& path) override;
  bool SetValue(const std::string& path, const std::string& name, const std::string& data) override;
  bool DeleteTree(const std::string& path) override;

 private:
  HKEY root_;
};

// Registers (or unregisters) the tables in order under HKEY_CLASSES_ROOT;
// stops at the first table that fails and answers false.
bool ApplyClassesRootTables(bool registering, std::initializer_list<const std::vector<RegKey>*> tables,
                            const Substitutions& substitutions);

}  // namespace zel::com
