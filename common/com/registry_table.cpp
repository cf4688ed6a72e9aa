/*
 * Walks registration tables recursively, creating or deleting keys through a RegistryWriter after
 * substituting placeholders in key names and value data. RegisterKeys and UnregisterKeys start at
 * an empty parent path, and each level appends its key name after a backslash.
 */
#include "common/com/registry_table.h"

namespace zel::com {
namespace {

std::string Join(const std::string& parent, const std::string& name) {
  return parent.empty() ? name : parent + "\\" + name;
}

bool RegisterUnder(RegistryWriter& writer, const std::string& parent, const std::vector<RegKey>& keys,
                   const Substitutions& substitutions) {
  for (const RegKey& key : keys) {
    const std::string path = Join(parent, Substitute(key.name, substitutions));
    // A ForceRemove key is deleted with all its subkeys and values before it is recreated, so
    // nothing from an earlier registration survives; a failed delete stops the walk.
    if (key.flag == KeyFlag::kForceRemove && !writer.DeleteTree(path)) return false;
    if (!writer.CreateKey(path)) return false;
    for (const RegValue& value : key.values) {
      if (!writer.SetValue(path, value.name, Substitute(value.data, substitutions))) return false;
    }
    // Subkeys are handled only after their parent key and values exist, and under the parent's
    // substituted path.
    if (!RegisterUnder(writer, path, key.subkeys, substitutions)) return false;
  }
  return true;
}

bool UnregisterUnder(RegistryWriter& writer, const std::string& parent, const std::vector<RegKey>& keys,
                     const Substitutions& substitutions) {
  for (const RegKey& key : keys) {
    const std::string path = Join(parent, Substitute(key.name, substitutions));
    // A NoRemove key stays and only the subkeys listed in the table are removed; any other key is
    // deleted whole, including children the table does not list.
    const bool ok = key.flag == KeyFlag::kNoRemove ? UnregisterUnder(writer, path, key.subkeys, substitutions)
                                                   : writer.DeleteTree(path);
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::string Substitute(const std::string& text, const Substitutions& substitutions) {
  std::string out;
  size_t pos = 0;
  // Example with "100%%": open is 3 and close is 4, so the token "%%" becomes "%" and the result
  // is "100%". With "50% left" there is no closing percent sign, so the rest of the text is copied
  // unchanged.
  while (pos < text.size()) {
    const size_t open = text.find('%', pos);
    const size_t close = open == std::string::npos ? std::string::npos : text.find('%', open + 1);
    if (close == std::string::npos) {
      out.append(text, pos, std::string::npos);
      break;
    }
    out.append(text, pos, open - pos);
    const std::string token = text.substr(open, close - open + 1);
    std::string replacement = token == "%%" ? "%" : token;
    for (const auto& [name, value] : substitutions) {
      // The loop never breaks, so if a placeholder is listed twice, the last entry wins.
      if (name == token) replacement = value;
    }
    out += replacement;
    pos = close + 1;
  }
  return out;
}

bool RegisterKeys(RegistryWriter& writer, const std::vector<RegKey>& keys, const Substitutions& substitutions) {
  return RegisterUnder(writer, "", keys, substitutions);
}

bool UnregisterKeys(RegistryWriter& writer, const std::vector<RegKey>& keys, const Substitutions& substitutions) {
  return UnregisterUnder(writer, "", keys, substitutions);
}

}  // namespace zel::com
