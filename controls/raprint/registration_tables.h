// What the module writes into HKEY_CLASSES_ROOT, as a registration table.
#pragma once

#include <vector>

#include "common/com/registry_table.h"

namespace zel::raprint {

constexpr char kClsidText[] = "{5DA34F59-FBFF-4666-99F5-599CD7B9A640}";
constexpr char kLibIdText[] = "{B2F62E21-F0DF-46C1-A547-456C1672E3B5}";
constexpr char kProgId[] = "Sarvex.ctl4RA.1";
constexpr char kVersionIndependentProgId[] = "Sarvex.ctl4RA";
constexpr char kClassDescription[] = "zelCtl4RA Class";

// The control class, its ProgIDs and the ActiveX control keys; %MODULE%
// is the module's full path.
const std::vector<com::RegKey>& ControlClassTable();

}  // namespace zel::raprint
