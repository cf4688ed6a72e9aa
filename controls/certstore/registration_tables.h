// What the module writes into HKEY_CLASSES_ROOT, as registration tables.
#pragma once

#include <vector>

#include "common/com/registry_table.h"

namespace zel::certstore {

// Registry script 103: the application identity.
const std::vector<com::RegKey>& AppIdTable();
// Registry script 104: the Store class and its ProgIDs.
const std::vector<com::RegKey>& StoreClassTable();
// The control class in the standard ActiveX control layout.
const std::vector<com::RegKey>& ControlClassTable();
const std::vector<com::RegKey>& PropertyPageClassTable();

// Placeholders the tables use: %APPID%, %MODULE%, %CONTROLNAME%, %PAGENAME%.
com::Substitutions ModuleSubstitutions();

}  // namespace zel::certstore
