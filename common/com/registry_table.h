// Registration tables with the semantics of the classic registry scripts:
// keys marked NoRemove survive removal (only their listed subkeys go),
// ForceRemove keys are deleted whole before they are written again, and
// %NAME% placeholders in key names and data are substituted.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zel::com {

enum class KeyFlag { kNone, kNoRemove, kForceRemove };

struct RegValue {
  std::string name;  // empty: the key's default value
  std::string data;
};

struct RegKey {
  std::string name;
  KeyFlag flag = KeyFlag::kNone;
  std::vector<RegValue> values;
  std::vector<RegKey> subkeys;
};

// Placeholder (with its percent signs) and its replacement.
using Substitutions = std::vector<std::pair<std::string, std::string>>;

// The registry operations the tables need, on paths relative to one root.
class RegistryWriter {
 public:
  virtual ~RegistryWriter() = default;
  virtual bool CreateKey(const std::string& path) = 0;
  virtual bool SetValue(const std::string& path, const std::string& name, const std::string& data) = 0;
  // Deletes the key and everything below it; a missing key counts as deleted.
  virtual bool DeleteTree(const std::string& path) = 0;
};

// "%%" stands for one percent sign; an unknown placeholder is kept as written.
std::string Substitute(const std::string& text, const Substitutions& substitutions);

// Both stop at the first failing operation and report it as false.
bool RegisterKeys(RegistryWriter& writer, const std::vector<RegKey>& keys, const Substitutions& substitutions);
bool UnregisterKeys(RegistryWriter& writer, const std::vector<RegKey>& keys, const Substitutions& substitutions);

}  // namespace zel::com
