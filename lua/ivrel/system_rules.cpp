/*
 * Holds the registry paths and the decision rules for UAC, AutoRun and antivirus. Every read goes
 * through a caller-supplied function, so the rules run without Windows. Each rule branches on an
 * OS kind from os_version.h and relies on the numeric order of those kinds.
 */
#include "lua/ivrel/system_rules.h"

#include "lua/ivrel/os_version.h"

namespace zel_lua {

const char kUacPolicyKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System\\";
const char kUacValue[] = "EnableLUA";
const char kExplorerPolicyKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";
const char kNoDriveTypeAutoRunValue[] = "NoDriveTypeAutoRun";
const char kAutoplayHandlersKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\AutoplayHandlers";
const char kDisableAutoplayValue[] = "DisableAutoplay";
const char kCdromServiceKey[] = "SYSTEM\\CurrentControlSet\\Services\\Cdrom";
const char kCdromAutoRunValue[] = "AutoRun";

const char* const kAntivirusFallbackKeys[8] = {
    "SOFTWARE\\360sd", "SOFTWARE\\Kaspersky",           "SOFTWARE\\ravtask",  "SOFTWARE\\KWatch",
    "SOFTWARE\\MSE",   "SOFTWARE\\avast free Antivirus", "SOFTWARE\\AntiVir", "SOFTWARE\\G Data",
};

namespace {

// The NoDriveTypeAutoRun masks that switch AutoRun off for every drive kind we care about.
bool DisablesAutoRun(uint32_t mask) { return mask == 0xB5 || mask == 0xFF; }

// The per-user policy: no key means off, no value means on.
bool UserPolicyAllowsAutoRun(const DwordReader& read) {
  const DwordLookup user = read(RegRoot::kCurrentUser, kExplorerPolicyKey, kNoDriveTypeAutoRunValue);
  if (!user.keyOpened) return false;
  // Example: a value of 0x91 is neither 0xB5 nor 0xFF, so AutoRun counts as on.
  return !user.value || !DisablesAutoRun(*user.value);
}

bool VistaAllowsAutoRun(const DwordReader& read) {
  const DwordLookup autoplay = read(RegRoot::kCurrentUser, kAutoplayHandlersKey, kDisableAutoplayValue);
  if (!autoplay.keyOpened) return false;
  // On Vista, a readable DisableAutoplay other than 1 still needs the CD-ROM service's AutoRun
  // value to equal 1; a missing service key or value gives off.
  if (!autoplay.value) return true;
  if (*autoplay.value == 1) return false;
  const DwordLookup cdrom = read(RegRoot::kLocalMachine, kCdromServiceKey, kCdromAutoRunValue);
  return cdrom.keyOpened && cdrom.value && *cdrom.value == 1;
}

}  // namespace

bool IsUacOn(int osKind, const std::function<std::optional<uint32_t>()>& readEnableLua) {
  // Comparison is by number: every kind from kOsVista (11) up, Server 2008 to Server 8 included,
  // reads the value; earlier and unrecognised kinds are off without a read.
  if (osKind < kOsVista) return false;
  const std::optional<uint32_t> enabled = readEnableLua();
  return enabled && *enabled == 1;
}

bool IsAutoRunOn(int osKind, const DwordReader& read) {
  // 98 and 98 SE consult only the per-user policy; every other kind except Vista checks the
  // machine policy first.
  if (osKind == kOsWindows98 || osKind == kOsWindows98Se) return UserPolicyAllowsAutoRun(read);
  if (osKind == kOsVista) return VistaAllowsAutoRun(read);
  const DwordLookup machine = read(RegRoot::kLocalMachine, kExplorerPolicyKey, kNoDriveTypeAutoRunValue);
  // A disabling machine-wide mask overrides the user policy; a machine key or value that cannot be
  // read defers to the user policy.
  if (machine.keyOpened && machine.value && DisablesAutoRun(*machine.value)) return false;
  return UserPolicyAllowsAutoRun(read);
}

const char* AntivirusNamespace(int osKind) {
  // Kinds 13 and above, Windows 7 onward, use SecurityCenter2.
  return osKind >= kOsWindows7 ? "ROOT\\SecurityCenter2" : "ROOT\\SecurityCenter";
}

bool IsAntivirusInstalled(int osKind, const std::function<std::optional<bool>(const char* wmiNamespace)>& askWmi,
                          const std::function<bool(const char* keyPath)>& keyOpens) {
  // A WMI answer, true or false, is final; the keys are tried in array order only when WMI gave
  // nothing.
  if (const std::optional<bool> answer = askWmi(AntivirusNamespace(osKind))) return *answer;
  for (const char* key : kAntivirusFallbackKeys) {
    if (keyOpens(key)) return true;
  }
  return false;
}

}  // namespace zel_lua
