#!/usr/bin/env bash
# The setup program's round trip under Wine, in the build tree's prefix:
# a silent install into the folder the assistant's key names registers and
# starts the update service and registers both controls (a script creates
# them); the silent uninstall leaves the registry and the folder as they
# were before the install.
#   setup_round_trip_test.sh <repo> <win32 build dir>
set -euo pipefail
ROOT=$1
BUILD=$(cd "$2" && pwd)
source "$ROOT/scripts/wine-lib.sh"
wine_env "$BUILD"
wine_ensure_prefix

BIN=$BUILD/bin
SETUP=$BIN/ZELBankSuiteSetup.exe
SERVICE=zelEBService
KEY='HKLM\Software\Morvane\Velune\ZELBank'
UNINSTALL_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\ZELBankSupportSuite'
FOLDER_WIN='C:\Program Files\ZEL Bank Setup Test'
FOLDER=$WINEPREFIX/drive_c/Program\ Files/ZEL\ Bank\ Setup\ Test
WORK=$BUILD/setup-round-trip
DELIVERABLES=(Ostrel.exe Quillon.dll Marrick.exe Elevon.exe Tullon.dll Draxel.dll Fennor.dll Ivrel.dll Nesko.dll
  Pellum.ocx Sarvex.dll)

quiet() { "$@" </dev/null >/dev/null 2>&1; }
fail() { printf 'FAILED: %s\n' "$*" >&2; exit 1; }

# The assistant's key is shared with other tests: its "Path" is put back.
old_path=$(wine reg query "$KEY" /v Path </dev/null 2>/dev/null | sed -n 's/.*REG_SZ[[:space:]]*//p' | tr -d '\r' || true)
cleanup() {
  set +e
  [ -f "$FOLDER/Marrick.exe" ] && quiet wine "$FOLDER/Marrick.exe" -d
  for control in Pellum.ocx Sarvex.dll; do
    [ -f "$FOLDER/$control" ] && quiet wine regsvr32 /u /s "$FOLDER_WIN\\$control"
  done
  quiet wine reg delete "$UNINSTALL_KEY" /f
  if [ -n "$old_path" ]; then
    quiet wine reg add "$KEY" /v Path /d "$old_path" /f
  else
    quiet wine reg delete "$KEY" /v Path /f
  fi
  rm -rf "$FOLDER"
}
trap cleanup EXIT

# wait_for <seconds> <command...>: polls until the command succeeds.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.5
  done
}

service_running() { wine sc query "$SERVICE" </dev/null 2>/dev/null | grep -q RUNNING; }
service_absent() { ! wine sc query "$SERVICE" </dev/null 2>/dev/null | grep -q "$SERVICE"; }

# Registry branches an install touches, exported without the lines Wine
# itself changes as programs run.
snapshot() {
  local out=$1 branch i=0
  : >"$out"
  for branch in 'HKLM\Software' 'HKLM\System\CurrentControlSet\Services' 'HKCU\Software'; do
    i=$((i + 1))
    quiet wine reg export "$branch" "$(winepath -w "$WORK/branch$i.reg" 2>/dev/null)" /y
    iconv -f UTF-16LE -t UTF-8 "$WORK/branch$i.reg" | tr -d '\r' >>"$out"
  done
  (cd "$FOLDER" && find . -type f -exec sha256sum {} + | sort -k2) >>"$out"
}

rm -rf "$WORK" "$FOLDER"
mkdir -p "$WORK" "$FOLDER"
service_absent || fail "a service $SERVICE is already registered in this prefix"

# The assistant's folder with the outside libraries the deliverables link.
cp "$BIN/libgm.dll" "$BIN/CEA_Crypt.dll" "$BIN/lua51.dll" "$FOLDER/"
echo "the assistant's own file" >"$FOLDER/Velune.cfg"
quiet wine reg add "$KEY" /v Path /d "$FOLDER_WIN" /f
# What a real Windows already has and a fresh prefix lacks: the script
# host's own registration (written on its first run) and the browser's two
# safe-for-scripting categories, which controls join but never remove.
echo 'WScript.Quit(0);' >"$WORK/nothing.js"
quiet wine cscript //nologo "$(winepath -w "$WORK/nothing.js" 2>/dev/null)"
CATEGORIES='HKLM\Software\Classes\Component Categories'
quiet wine reg add "$CATEGORIES\{7DD95801-9882-11CF-9FA9-00AA006C42C4}" /v 409 /d "Controls safely scriptable!" /f
quiet wine reg add "$CATEGORIES\{7DD95802-9882-11CF-9FA9-00AA006C42C4}" /v 409 \
  /d "Controls safely initializable from persistent data!" /f
snapshot "$WORK/before.txt"

quiet wine "$SETUP" /S || fail "the silent install ended with $?"
for file in "${DELIVERABLES[@]}"; do
  cmp -s "$BIN/$file" "$FOLDER/$file" || fail "$file is not installed as built"
done
wait_for 30 service_running || fail "the service $SERVICE is not running after the install"

cat >"$WORK/create.js" <<'JS'
var store = new ActiveXObject("zelQWCOM11.Store");
var ra = new ActiveXObject("Sarvex.ctl4RA");
WScript.Echo("created " + typeof store + " " + typeof ra);
JS
created=$(wine cscript //nologo "$(winepath -w "$WORK/create.js" 2>/dev/null)" </dev/null 2>/dev/null | tr -d '\r')
[ "$created" = "created object object" ] || fail "the controls were not created from a script: '$created'"

quiet wine "$FOLDER/ZELBankSuiteUninstall.exe" /S || fail "the silent uninstall ended with $?"
# The uninstaller runs from a copy of itself in the temporary folder.
wait_for 60 test ! -e "$FOLDER/ZELBankSuiteUninstall.exe" || fail "the uninstaller did not finish"
wait_for 30 service_absent || fail "the service $SERVICE is still registered after the uninstall"
wait_for 10 test ! -e "$FOLDER/Ostrel.exe"
snapshot "$WORK/after.txt"
if ! diff -u "$WORK/before.txt" "$WORK/after.txt" >"$WORK/difference.txt"; then
  cat "$WORK/difference.txt" >&2
  fail "the uninstall left the registry or the folder changed"
fi
echo "setup round trip: installed, running, controls created, uninstalled without a trace"
