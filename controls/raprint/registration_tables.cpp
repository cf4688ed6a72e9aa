/*
 * Builds the HKEY_CLASSES_ROOT registration tree for the control. It has two ProgID keys that
 * point back at the CLSID, and one CLSID subtree that holds the in-process server path, the
 * threading model, the ActiveX marker keys, MiscStatus and the type library link. Key and
 * DefaultValueKey are shorthand builders for com::RegKey nodes. ControlClassTable builds the tree
 * once and hands out a reference to it.
 */
#include "controls/raprint/registration_tables.h"

namespace zel::raprint {
namespace {

using com::KeyFlag;
using com::RegKey;

// OLEMISC_SETCLIENTSITEFIRST | OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_INSIDEOUT |
// OLEMISC_CANTLINKINSIDE | OLEMISC_RECOMPOSEONRESIZE, written in decimal.
constexpr char kMiscStatus[] = "131473";

// The defaults let a leaf key be written with only its name; the flag stays kNone unless a key
// asks for kForceRemove or kNoRemove.
RegKey Key(const char* name, std::vector<com::RegValue> values = {}, std::vector<RegKey> subkeys = {},
           KeyFlag flag = KeyFlag::kNone) {
  // RegKey takes its members as name, flag, values, subkeys, which is a different order from this
  // function's parameters.
  return RegKey{name, flag, std::move(values), std::move(subkeys)};
}

// A key whose only value is the unnamed default, e.g. CLSID holding kClsidText.
RegKey DefaultValueKey(const char* name, const char* data) { return Key(name, {{"", data}}); }

}  // namespace

// The function-local static is built on the first call and kept for the program's life. The outer
// CLSID key is kNoRemove while the class key under it is kForceRemove, and "%MODULE%, 101" names
// resource 101, which resource_ids.h defines as IDB_CTL4RA.
const std::vector<RegKey>& ControlClassTable() {
  static const std::vector<RegKey> table = {
      Key(kProgId, {{"", kClassDescription}}, {DefaultValueKey("CLSID", kClsidText)}),
      Key(kVersionIndependentProgId, {{"", kClassDescription}},
          {DefaultValueKey("CLSID", kClsidText), DefaultValueKey("CurVer", kProgId)}),
      Key("CLSID", {},
          {Key(kClsidText, {{"", kClassDescription}},
               {DefaultValueKey("ProgID", kProgId),
                DefaultValueKey("VersionIndependentProgID", kVersionIndependentProgId),
                Key("Programmable", {}, {}, KeyFlag::kForceRemove),
                Key("InprocServer32", {{"", "%MODULE%"}, {"ThreadingModel", "Apartment"}}),
                Key("Control", {}, {}, KeyFlag::kForceRemove), Key("Insertable", {}, {}, KeyFlag::kForceRemove),
                Key("ToolboxBitmap32", {{"", "%MODULE%, 101"}}, {}, KeyFlag::kForceRemove),
                Key("MiscStatus", {{"", "0"}}, {DefaultValueKey("1", kMiscStatus)}),
                DefaultValueKey("TypeLib", kLibIdText), DefaultValueKey("Version", "1.0")},
               KeyFlag::kForceRemove)},
          KeyFlag::kNoRemove)};
  return table;
}

}  // namespace zel::raprint
