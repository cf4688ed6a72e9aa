// Conversions between the ANSI code page and UTF-16 at Windows boundaries.
#pragma once

#include <windows.h>

#include <string>

namespace zel {

std::wstring ToWide(const std::string& text, UINT codePage = CP_ACP);
std::string FromWide(const std::wstring& text, UINT codePage = CP_ACP);

}  // namespace zel
