/*
 * Builds the tables the module writes into HKEY_CLASSES_ROOT and the values for their
 * placeholders. Each table is a function-local static built on first call from small key helpers
 * and returned by reference. Shared parent keys such as CLSID and AppID are marked kNoRemove, and
 * each class key is marked kForceRemove. ModuleSubstitutions fills %MODULE% from the module path
 * and the two display names from the module's string resources.
 */
#include "controls/certstore/registration_tables.h"

#include <windows.h>

#include "common/com/module.h"
#include "controls/certstore/identities.h"
#include "controls/certstore/resource_ids.h"

namespace zel::certstore {
namespace {

using com::KeyFlag;
using com::RegKey;

// OLEMISC_SETCLIENTSITEFIRST | OLEMISC_INSIDEOUT | OLEMISC_CANTLINKINSIDE |
// OLEMISC_RECOMPOSEONRESIZE, written in decimal.
constexpr char kControlMiscStatus[] = "131217";
// The one verb the control carries out besides activation: its property
// page (OLEIVERB_PROPERTIES), so EnumVerbs lists what DoVerb does.
constexpr char kPropertiesVerb[] = "-7";
// Standard verb text: the menu text, then its menu flags and verb attributes, separated by commas.
constexpr char kPropertiesVerbText[] = "&Properties...,0,2";

// Values, subkeys and flag all default to none, so Key("Control") is an empty marker key.
RegKey Key(const char* name, std::vector<com::RegValue> values = {}, std::vector<RegKey> subkeys = {},
           KeyFlag flag = KeyFlag::kNone) {
  return RegKey{name, flag, std::move(values), std::move(subkeys)};
}

// A key holding only its unnamed default value, written with the empty value name.
RegKey DefaultValueKey(const char* name, const char* data) { return Key(name, {{"", data}}); }

// The in-process server key: the module path through %MODULE%, with apartment threading.
RegKey InprocServer() { return Key("InprocServer32", {{"", "%MODULE%"}, {"ThreadingModel", "Apartment"}}); }

// Reads a string resource into a 256-byte buffer. A missing resource or a failure gives length 0
// and an empty string, and longer text is cut to fit with its terminator.
std::string LoadModuleString(UINT id) {
  char text[256] = {};
  const int length = LoadStringA(com::ModuleInstance(), id, text, sizeof text);
  return std::string(text, length > 0 ? static_cast<size_t>(length) : 0);
}

}  // namespace

const std::vector<RegKey>& AppIdTable() {
  // Under AppID, both the identity key and the module file name key lead back to %APPID%.
  static const std::vector<RegKey> table = {
      Key("AppID", {},
          {DefaultValueKey("%APPID%", "zelQWCOM11"), Key("zelQWCOM11.DLL", {{"AppID", "%APPID%"}})},
          KeyFlag::kNoRemove)};
  return table;
}

const std::vector<RegKey>& StoreClassTable() {
  // Both ProgIDs map to the class identity, and the version-independent one names the versioned
  // one as CurVer. The class key links back to both and to the type library.
  static const std::vector<RegKey> table = {
      Key(kStoreProgId, {{"", "Store Class"}}, {DefaultValueKey("CLSID", kStoreClsidText)}),
      Key(kStoreVersionIndependentProgId, {{"", "Store Class"}},
          {DefaultValueKey("CLSID", kStoreClsidText), DefaultValueKey("CurVer", kStoreProgId)}),
      Key("CLSID", {},
          {Key(kStoreClsidText, {{"", "Store Class"}},
               {DefaultValueKey("ProgID", kStoreProgId),
                DefaultValueKey("VersionIndependentProgID", kStoreVersionIndependentProgId),
                Key("Programmable", {}, {}, KeyFlag::kForceRemove), InprocServer(),
                DefaultValueKey("TypeLib", kLibIdText)},
               KeyFlag::kForceRemove)},
          KeyFlag::kNoRemove)};
  return table;
}

const std::vector<RegKey>& ControlClassTable() {
  // The display text comes from %CONTROLNAME%, so it follows the string resource rather than a
  // fixed text.
  static const std::vector<RegKey> table = {
      Key(kControlProgId, {{"", "%CONTROLNAME%"}}, {DefaultValueKey("CLSID", kControlClsidText)}),
      Key("CLSID", {},
          {Key(kControlClsidText, {{"", "%CONTROLNAME%"}},
               {DefaultValueKey("ProgID", kControlProgId), InprocServer(), Key("Control"),
                Key("MiscStatus", {{"", "0"}}, {DefaultValueKey("1", kControlMiscStatus)}),
                DefaultValueKey("ToolboxBitmap32", "%MODULE%, 1"), DefaultValueKey("TypeLib", kLibIdText),
                DefaultValueKey("Version", "1.0"),
                Key("Verb", {}, {DefaultValueKey(kPropertiesVerb, kPropertiesVerbText)})},
               KeyFlag::kForceRemove)},
          KeyFlag::kNoRemove)};
  return table;
}

const std::vector<RegKey>& PropertyPageClassTable() {
  static const std::vector<RegKey> table = {
      Key("CLSID", {},
          {Key(kPropertyPageClsidText, {{"", "%PAGENAME%"}}, {InprocServer()}, KeyFlag::kForceRemove)},
          KeyFlag::kNoRemove)};
  return table;
}

com::Substitutions ModuleSubstitutions() {
  // Built on every call, so %MODULE% is the path the module is loaded from at that time.
  return {{"%APPID%", kAppIdText},
          {"%MODULE%", com::ModulePath()},
          {"%CONTROLNAME%", LoadModuleString(IDS_CONTROL_TYPE_NAME)},
          {"%PAGENAME%", LoadModuleString(IDS_PROPPAGE_TYPE_NAME)}};
}

}  // namespace zel::certstore
