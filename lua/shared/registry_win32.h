// Registry reads shared by the two modules. Every read is bounded by the
// size the registry reports, and texts end at their first NUL whether or
// not the stored value carries one.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "common/win/unique_handle.h"
#include "lua/shared/registry_root.h"

namespace zel_lua {

HKEY RootKey(RegRoot root);

zel::UniqueRegKey OpenKey(HKEY parent, const char* path, REGSAM access);

bool KeyOpens(HKEY parent, const char* path, REGSAM access);

// Four bytes, whatever the value's type.
std::optional<uint32_t> ReadDword(HKEY key, const char* valueName);

// The value's text, asking for its size first.
std::optional<std::string> ReadText(HKEY key, const char* valueName);

// The value's text when it fits a buffer of the given size.
std::optional<std::string> ReadTextUpTo(HKEY key, const char* valueName, DWORD bufferSize);

}  // namespace zel_lua
