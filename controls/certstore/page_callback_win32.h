// Calling a page's global function in every open browser document.
#pragma once

#include <string>

namespace zel::certstore {

// Calls `name` without arguments in every top-level document of the
// shell's windows that defines it, or else in each of its first-level
// frames that does. Failures skip that window or frame silently.
void InvokePageCallback(const std::wstring& name);

}  // namespace zel::certstore
