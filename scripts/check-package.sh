#!/usr/bin/env bash
# Installs the Debian package in a fresh Debian 12 root and checks it as a user meets it: apt
# installs it with what it depends on, `patternbed PATTERN.xml --capture x.png --frames 100`
# run from /tmp draws bullets, `man patternbed` shows the page, desktop-file-validate passes on
# its entry, and `apt remove` leaves none of its files (after `apt autoremove --purge`, the root
# holds the files it held before the install). Needs root (chroot, mounts); run by hand:
#   sudo scripts/check-package.sh [PACKAGE.deb]     (default: make build/patternbed_*.deb)
# The minimal root is made once with debootstrap and kept in $FRESH_BASE (default
# /var/tmp/fresh-debian12); each run works in a copy of it, removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
project=$(pwd)
base=${FRESH_BASE:-/var/tmp/fresh-debian12}
[ "$(id -u)" = 0 ] || { echo "check-package: needs root (chroot, mounts)" >&2; exit 2; }

if [ $# -ge 1 ]; then
  deb=$(realpath "$1")
else
  [ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPATTERNBED_TESTS=OFF >/dev/null
  cmake --build build --target package -j "$(nproc)" >/dev/null
  deb=$(ls -t build/patternbed_*.deb | head -n 1)
fi
[ -f "$deb" ] || { echo "check-package: no package '$deb'" >&2; exit 2; }

if [ ! -x "$base/usr/bin/apt-get" ]; then
  command -v debootstrap >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap >/dev/null
  mirror=$(awk '/^URIs:/{print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
  [ -n "$mirror" ] || mirror=$(awk '/^deb /{print $2; exit}' /etc/apt/sources.list)
  rm -rf "$base"
  echo "check-package: making a minimal Debian 12 root in $base (a few minutes, once)" >&2
  debootstrap --variant=minbase bookworm "$base" "$mirror" >"$base.log" 2>&1 \
    || { echo "check-package: debootstrap failed, see $base.log" >&2; exit 1; }
  cp /etc/apt/sources.list.d/debian.sources "$base/etc/apt/sources.list.d/" 2>/dev/null || true
fi

root=$(mktemp -d /var/tmp/check-package.XXXXXX)
cleanup() {
  for m in dev/pts dev sys proc; do umount -l "$root/$m" 2>/dev/null || true; done
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT
cp -a "$base/." "$root/"
mount -t proc proc "$root/proc"
mount --rbind /sys "$root/sys"
mount --rbind /dev "$root/dev"
cp /etc/resolv.conf "$root/etc/" 2>/dev/null || true
in_root() { chroot "$root" /usr/bin/env DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 /bin/bash -c "$1"; }

failures=0
check() {  # check NAME COMMAND...: runs the command, says ok or FAILED
  local name=$1
  shift
  if "$@"; then echo "check-package: ok      $name"; else echo "check-package: FAILED  $name"; failures=$((failures + 1)); fi
}

# The files of the root, less what apt, dpkg, caches and logs keep for themselves, and the
# backups of the account files that adding a system user for a dependency leaves.
snapshot() {
  in_root "find / -xdev \\( -path /proc -o -path /sys -o -path /dev -o -path /run -o -path /tmp -o \
    -path /var/cache -o -path /var/log -o -path /var/lib/apt -o -path /var/lib/dpkg -o -path /root \\) -prune \
    -o -print | grep -vxE '/etc/(passwd|group|shadow|gshadow)-' | sort"
}

echo "check-package: $(basename "$deb") in a fresh copy of $base" >&2
# The tools of the checks, with what they recommend, before anything of the package's: they
# are no part of what it leaves (apt keeps what an installed package recommends).
in_root "apt-get update -qq && apt-get install -y -qq man-db desktop-file-utils >/dev/null"
snapshot >"$root.before"
cp "$deb" "$root/tmp/"
cat >"$root/tmp/PATTERN.xml" <<'XML'
<?xml version="1.0" ?>
<bulletml type="vertical">
<action label="top">
  <repeat><times>9999</times>
  <action>
    <fire><direction type="sequence">13</direction><speed>2</speed><bullet/></fire>
    <wait>2</wait>
  </action>
  </repeat>
</action>
</bulletml>
XML
in_root "cd /tmp && apt-get install -y -qq ./$(basename "$deb") >/dev/null 2>/tmp/apt.err || { cat /tmp/apt.err; exit 1; }" \
  && installed=1 || installed=0
check "apt install ./$(basename "$deb")" test "$installed" = 1

in_root "cd /tmp && patternbed PATTERN.xml --capture x.png --frames 100" >"$root.capture" 2>&1 || true
sed 's/^/    /' "$root.capture"
check "the capture names the installed sheet" grep -q "drawn with /usr/share/patternbed/gliv.png" "$root.capture"
drawn() {
  PATTERNBED_ASSETS="$project/assets" python3 - "$root/tmp/x.png" <<'PY'
import sys
sys.path.insert(0, "tests/capture")
import test_capture_cli as capture
with open(sys.argv[1], "rb") as f:
    rows = capture.png_pixels(f.read())
colours = capture.sheet_colours()
count = sum(1 for row in rows for pixel in row if pixel[:3] in colours)
print(f"    {count} pixels in the sheet's colours")
sys.exit(0 if count > 100 else 1)
PY
}
check "the capture from /tmp draws bullets" drawn

in_root "man -w patternbed" >"$root.man-where" 2>&1 || true
in_root "MANWIDTH=80 man patternbed 2>&1 | cat" >"$root.man" 2>&1 || true
check "man patternbed finds /usr/share/man/man1/patternbed.1" grep -qx "/usr/share/man/man1/patternbed.1" "$root.man-where"
check "man patternbed shows the page" grep -q "patternbed - " "$root.man"

in_root "desktop-file-validate /usr/share/applications/patternbed.desktop" >"$root.validate" 2>&1 && valid=1 || valid=0
sed 's/^/    /' "$root.validate"
check "desktop-file-validate" test "$valid" = 1 -a ! -s "$root.validate"

in_root "dpkg-query -L patternbed" >"$root.files"
in_root "apt-get remove -y -qq patternbed >/dev/null"
left() {
  local path found=0
  while read -r path; do
    # Folders such as /usr/share/man are shared with other packages; the package's own go.
    if [ -e "$root$path" ] && { [ ! -d "$root$path" ] || [ "${path#*patternbed}" != "$path" ]; }; then
      echo "    left: $path"
      found=1
    fi
  done <"$root.files"
  return "$found"
}
check "apt remove leaves none of the package's $(wc -l <"$root.files") paths" left
in_root "apt-get autoremove --purge -y -qq >/dev/null"
snapshot >"$root.after"
same() {
  diff "$root.before" "$root.after" | sed 's/^/    /'
  cmp -s "$root.before" "$root.after"
}
check "apt autoremove --purge leaves the root as before the install" same
rm -f "$root".before "$root".after "$root".capture "$root".man "$root".man-where "$root".validate "$root".files

if [ "$failures" -ne 0 ]; then
  echo "check-package: $failures check(s) failed" >&2
  exit 1
fi
echo "check-package: every check passed" >&2
