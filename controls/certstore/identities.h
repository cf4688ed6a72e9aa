// Fixed identities of the control module, as registry texts.
#pragma once

namespace zel::certstore {

// The application identity in registry text form; ModuleSubstitutions puts it in place of %APPID%.
constexpr char kAppIdText[] = "{CCAD75CB-AD0B-4D08-8DD1-59FA6DDC22C0}";
constexpr char kLibIdText[] = "{1BFA72EF-7937-46F9-A45E-189B0E97B620}";
// The Store class identity written under the CLSID key and under both ProgIDs.
constexpr char kStoreClsidText[] = "{1086BE51-00F5-4371-A449-9A2DECE1B138}";
constexpr char kControlClsidText[] = "{7086638C-552E-4C1E-91ED-00A258135BDB}";
constexpr char kPropertyPageClsidText[] = "{6D4F2A73-FEC9-4D4F-AD67-6A304C6DE9DC}";

// The versioned ProgID; the version-independent ProgID names it as its CurVer.
constexpr char kStoreProgId[] = "zelQWCOM11.Store.1";
constexpr char kStoreVersionIndependentProgId[] = "zelQWCOM11.Store";
constexpr char kControlProgId[] = "ZELQWCOM11.zelQWCOM11Ctrl.1";

}  // namespace zel::certstore
