#include "lua/shared/registry_win32.h"

#include <cstring>
#include <vector>

namespace zel_lua {
namespace {

std::string TextOf(const std::vector<char>& buffer, DWORD size) {
  const std::size_t length = strnlen(buffer.data(), size);
  return std::string(buffer.data(), length);
}

}  // namespace

HKEY RootKey(RegRoot root) { return root == RegRoot::kLocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

zel::UniqueRegKey OpenKey(HKEY parent, const char* path, REGSAM access) {
  HKEY key = nullptr;
  if (parent == nullptr || RegOpenKeyExA(parent, path, 0, access, &key) != ERROR_SUCCESS) return {};
  return zel::UniqueRegKey(key);
}

bool KeyOpens(HKEY parent, const char* path, REGSAM access) { return OpenKey(parent, path, access).IsValid(); }

std::optional<uint32_t> ReadDword(HKEY key, const char* valueName) {
  DWORD value = 0;
  DWORD size = sizeof value;
  if (RegQueryValueExA(key, valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::string> ReadText(HKEY key, const char* valueName) {
  DWORD size = 0;
  if (RegQueryValueExA(key, valueName, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
  return ReadTextUpTo(key, valueName, size + 1);
}

std::optional<std::string> ReadTextUpTo(HKEY key, const char* valueName, DWORD bufferSize) {
  std::vector<char> buffer(bufferSize + 1, '\0');
  DWORD size = bufferSize;
  if (RegQueryValueExA(key, valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()), &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  return TextOf(buffer, size);
}

}  // namespace zel_lua
