/*
 * Carries out the table operations on one real registry root and applies lists of tables under
 * HKEY_CLASSES_ROOT. Each operation opens its own handle from root_ using a relative path.
 */
#include "common/com/registry_writer_win32.h"

#include <shlwapi.h>

#include "common/win/unique_handle.h"

namespace zel::com {

bool Win32RegistryWriter::CreateKey(const std::string& path) {
  UniqueRegKey key;
  // RegCreateKeyExA also opens a key that already exists, so creating the same key twice succeeds.
  return RegCreateKeyExA(root_, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, key.Receive(), nullptr) ==
         ERROR_SUCCESS;
}

bool Win32RegistryWriter::SetValue(const std::string& path, const std::string& name, const std::string& data) {
  UniqueRegKey key;
  if (RegOpenKeyExA(root_, path.c_str(), 0, KEY_SET_VALUE, key.Receive()) != ERROR_SUCCESS) return false;
  // An empty name maps to null, which writes the key's default value; the size counts the
  // terminating null that REG_SZ data carries.
  return RegSetValueExA(key.Get(), name.empty() ? nullptr : name.c_str(), 0, REG_SZ,
                        reinterpret_cast<const BYTE*>(data.c_str()), static_cast<DWORD>(data.size() + 1)) ==
         ERROR_SUCCESS;
}

bool Win32RegistryWriter::DeleteTree(const std::string& path) {
  // SHDeleteKeyA does on Windows XP what RegDeleteTreeA does from Vista.
  const LONG result = SHDeleteKeyA(root_, path.c_str());
  // A missing key counts as success, as the DeleteTree contract requires.
  return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
}

bool ApplyClassesRootTables(bool registering, std::initializer_list<const std::vector<RegKey>*> tables,
                            const Substitutions& substitutions) {
  Win32RegistryWriter writer(HKEY_CLASSES_ROOT);
  // Tables are applied in order; a failure leaves the earlier tables applied.
  for (const auto* table : tables) {
    const bool ok = registering ? RegisterKeys(writer, *table, substitutions)
                                : UnregisterKeys(writer, *table, substitutions);
    if (!ok) return false;
  }
  return true;
}

}  // namespace zel::com
