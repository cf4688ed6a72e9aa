# Shared by the scripts in this folder: paths, package checks and logging.
# Sourced, never run.

ZEL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
ZEL_BUILD=${ZEL_BUILD:-$ZEL_ROOT/build}
ZEL_CACHE=${ZEL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zel-deps}
ZEL_JOBS=${ZEL_JOBS:-$(nproc)}
# The library paths build-deps found, one file per version of build-deps:
# trees whose scripts build the libraries differently never share one.
ZEL_DEPS_FILE=$ZEL_CACHE/deps-$(sha1sum "$ZEL_ROOT/scripts/build-deps" | cut -c1-12).cmake
export ZEL_ROOT ZEL_BUILD ZEL_CACHE ZEL_JOBS ZEL_DEPS_FILE

say() { printf '== %s\n' "$*"; }
die() { printf 'error: %s\n' "$*" >&2; exit 1; }

# Packages this project needs on the build machine, as "name" or "name:arch".
ZEL_APT_PACKAGES=(
  wine wine32:i386 wine64 g++-mingw-w64-i686 mingw-w64-tools libwine-dev
  cmake ninja-build googletest xvfb xauth dpkg-dev python3 nsis
  libssl-dev libtinyxml-dev libjsoncpp-dev liblua5.1-0-dev
  cups printer-driver-cups-pdf poppler-utils ghostscript libcups2:i386
  clang libclang-rt-14-dev
)

package_installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

apt_updated=0
apt_update_once() {
  [ "$apt_updated" -eq 1 ] && return 0
  as_root apt-get update -q >/dev/null || die "apt-get update failed"
  apt_updated=1
}
