// The decisions of the User Account Control, AutoRun and antivirus queries,
// over narrow readers so that every Windows kind can be checked anywhere.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "lua/shared/registry_root.h"

namespace zel_lua {

// One four-byte registry read: whether the key opened, and the value when
// it was readable.
struct DwordLookup {
  bool keyOpened = false;
  std::optional<uint32_t> value;
};
using DwordReader = std::function<DwordLookup(RegRoot root, const char* keyPath, const char* valueName)>;

extern const char kUacPolicyKey[];
extern const char kUacValue[];
extern const char kExplorerPolicyKey[];
extern const char kNoDriveTypeAutoRunValue[];
extern const char kAutoplayHandlersKey[];
extern const char kDisableAutoplayValue[];
extern const char kCdromServiceKey[];
extern const char kCdromAutoRunValue[];

// User Account Control exists from Vista on; there "EnableLUA" = 1 turns it on.
bool IsUacOn(int osKind, const std::function<std::optional<uint32_t>()>& readEnableLua);

// AutoRun is on unless the policy of the running Windows kind switches it off.
bool IsAutoRunOn(int osKind, const DwordReader& read);

// The keys an antivirus product leaves behind, tried when WMI cannot say.
extern const char* const kAntivirusFallbackKeys[8];

// The Security Center namespace that answers on the given Windows kind.
const char* AntivirusNamespace(int osKind);

// askWmi answers whether the product class holds an object, or nothing when
// any step up to the query failed; only then do the fallback keys decide.
bool IsAntivirusInstalled(int osKind, const std::function<std::optional<bool>(const char* wmiNamespace)>& askWmi,
                          const std::function<bool(const char* keyPath)>& keyOpens);

}  // namespace zel_lua
