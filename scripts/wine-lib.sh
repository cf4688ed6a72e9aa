# Wine settings for one build tree: its own 32-bit prefix inside the tree.
# Sourced by wine-run and wine-session, never run.

# wine_env <build dir>
wine_env() {
  ZEL_WINE_BUILD=$(cd "$1" && pwd)
  export WINEPREFIX=$ZEL_WINE_BUILD/wineprefix
  export WINEARCH=win32
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export WINEDEBUG=${WINEDEBUG:--all,err+module}
  ZEL_WINE_SESSION=$ZEL_WINE_BUILD/wine-session
  if [ -z "${DISPLAY:-}" ] && [ -f "$ZEL_WINE_SESSION/display" ]; then
    export DISPLAY=":$(cat "$ZEL_WINE_SESSION/display")"
  fi
}

# Creates the prefix on first use. A lock keeps parallel callers from
# creating it twice; the marker is written only once it is complete.
wine_ensure_prefix() {
  [ -f "$WINEPREFIX/.zel-ready" ] && return 0
  mkdir -p "$ZEL_WINE_BUILD"
  (
    flock 9
    [ -f "$WINEPREFIX/.zel-ready" ] && exit 0
    rm -rf "$WINEPREFIX"
    wineboot -i </dev/null >/dev/null 2>&1
    # A virtual desktop makes each windowed program start in a fraction of
    # the time it takes without a window manager.
    wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f </dev/null >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f </dev/null >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.zel-ready"
  ) 9>"$ZEL_WINE_BUILD/.wineprefix.lock"
}
