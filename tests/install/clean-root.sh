#!/usr/bin/env bash
# Installs the .deb of a build into a clean Debian root, as a user would
# (`apt-get install ./taliron_….deb`), and runs it there: `taliron-cli --help`,
# `taliron-cli init-db`, the window program on an X display up to its login
# dialog, and `man taliron` once the Recommends are installed. The package is
# installed without Recommends, so Depends alone must be enough to run.
#
# The root is made by debootstrap (minbase) from this machine's apt sources;
# it is kept as a tarball in the cache folder and made afresh after a week,
# and the downloaded packages are kept beside it, so a second run downloads
# nothing (two minutes, most of it apt unpacking Qt and Mesa; six the first
# time). Where no clean root can be made (not root, no debootstrap, no Xvfb)
# it says why and skips.
# Usage: clean-root.sh BUILD_DIR   (make package-check)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)

skip() {
  echo "package-check: SKIPPED: $*"
  exit 0
}
[ "$(id -u)" -eq 0 ] || skip "making a clean Debian root needs root (run it as root or through sudo)"
for tool in debootstrap unshare chroot Xvfb xwininfo xprop; do
  command -v $tool > /dev/null || skip "$tool is not installed (scripts/install-deps.sh installs it)"
done
deb=$(ls -t "$build"/taliron_*.deb 2> /dev/null | head -n 1)
[ -n "$deb" ] || { echo "package-check: no package in $build: run make package" >&2; exit 1; }

# The mounts of the root (proc, dev, the X socket, the package cache) live
# in a mount namespace of their own and vanish with it.
if [ -z "${TALIRON_CLEAN_ROOT_NS:-}" ]; then
  TALIRON_CLEAN_ROOT_NS=1 exec unshare --mount --propagation private --fork bash "$0" "$@"
fi
. "$here/lib.sh"

cache=${TALIRON_CLEAN_ROOT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/taliron/clean-root}
. /etc/os-release
suite=$VERSION_CODENAME
tarball=$cache/$suite-minbase.tar
mkdir -p "$cache/archives/partial"
# Packages no run has wanted for a month are superseded versions.
find "$cache/archives" -name '*.deb' -atime +30 -delete
tmp=$(mktemp -d /var/tmp/taliron-clean-root.XXXXXX)
gui_pid=
cleanup() {
  [ -n "$gui_pid" ] && kill "$gui_pid" 2> /dev/null
  stop_xvfb
  local mount
  for mount in proc dev tmp/.X11-unix var/cache/apt/archives; do
    mountpoint -q "$tmp/root/$mount" && umount -R "$tmp/root/$mount"
  done
  # Never delete through a mount that is still there (/dev, the cache).
  if grep -q " $tmp/" /proc/self/mounts; then
    echo "package-check: $tmp is left in place: something is still mounted under it" >&2
  else
    rm -rf "$tmp"
  fi
}
trap cleanup EXIT
root=$tmp/root
step() { echo "package-check: [${SECONDS}s] $*"; }
failed() {
  echo "package-check: FAILED: $*" >&2
  exit 1
}

# The Debian mirror of this machine's apt sources.
mirror=$(sed -n 's/^URIs: *\(http[^ ]*\/debian\/*\)$/\1/p' /etc/apt/sources.list.d/*.sources 2> /dev/null | head -n 1)
[ -n "$mirror" ] || mirror=$(sed -n 's/^deb \(\[[^]]*\] \)\{0,1\}\(http[^ ]*\/debian\/*\) .*/\2/p' /etc/apt/sources.list 2> /dev/null | head -n 1)
[ -n "$mirror" ] || mirror=http://deb.debian.org/debian

if [ ! -f "$tarball" ] || [ -n "$(find "$tarball" -mtime +7)" ]; then
  step "making a clean $suite root from $mirror (once a week)"
  debootstrap --variant=minbase --cache-dir="$cache/archives" "$suite" "$root" "$mirror" > "$tmp/debootstrap.log" 2>&1 ||
    { tail -n 20 "$tmp/debootstrap.log" >&2; skip "debootstrap could not make a $suite root from $mirror"; }
  rm -f "$root"/var/cache/apt/archives/*.deb
  tar -C "$root" -cf "$tarball.new" . && mv "$tarball.new" "$tarball"
else
  mkdir -p "$root"
  tar -C "$root" -xf "$tarball"
fi

# The root reads the same Debian sources as this machine (the package's
# version constraints were computed against them).
rm -f "$root"/etc/apt/sources.list "$root"/etc/apt/sources.list.d/*
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list; do
  [ -f "$file" ] && grep -q 'debian' "$file" && cp "$file" "$root/etc/apt/${file#/etc/apt/}"
done
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount --bind "$cache/archives" "$root/var/cache/apt/archives"
cp "$deb" "$root/tmp/"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }

step "apt-get install ./$(basename "$deb") in the clean root"
export DEBIAN_FRONTEND=noninteractive
in_root apt-get update -qq > "$tmp/apt.log" 2>&1 || { cat "$tmp/apt.log" >&2; failed "apt-get update"; }
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "./tmp/$(basename "$deb")" \
  > "$tmp/apt.log" 2>&1 || { tail -n 30 "$tmp/apt.log" >&2; failed "the package does not install"; }
rm -f "$root/tmp/$(basename "$deb")"

step "taliron-cli --help"
in_root taliron-cli --help > "$tmp/help.txt" 2>&1 || { cat "$tmp/help.txt" >&2; failed "taliron-cli --help"; }
grep -q 'init-db' "$tmp/help.txt" || failed "taliron-cli --help does not list init-db"
for program in taliron taliron-banksim fishc; do
  missing=$(in_root ldd "/usr/bin/$program" | grep 'not found' || true)
  [ -z "$missing" ] || failed "$program lacks libraries: $missing"
done

step "taliron-cli init-db"
mkdir -p "$root/root/.local/share/taliron"
printf 'secret\n' > "$root/root/password"
in_root taliron-cli init-db /root/.local/share/taliron/taliron.db --admin Admin --password-file /root/password \
  > "$tmp/init.txt" 2>&1 || { cat "$tmp/init.txt" >&2; failed "taliron-cli init-db"; }
forms=$(in_root taliron-cli sql --db /root/.local/share/taliron/taliron.db "SELECT COUNT(*) FROM Fishes" | tail -n 1)
[ "${forms:-0}" -gt 0 ] 2> /dev/null || failed "the new database holds no printed forms ($forms)"

step "taliron on an X display up to the login dialog"
start_xvfb || failed "Xvfb did not start"
mkdir -p "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
in_root env DISPLAY="$DISPLAY" taliron > "$tmp/gui.log" 2>&1 &
gui_pid=$!
window=$(wait_for_login_window 60) || { cat "$tmp/gui.log" >&2; failed "taliron did not show its login dialog"; }
pid=$(window_pid "$window")
# The window font is the one the guide's pictures show, not a fallback.
fonts=$(awk '$6 ~ /\/fonts\// { print $6 }' "/proc/$pid/maps" | sort -u | sed 's|.*/||' | tr '\n' ' ')
[[ $fonts == *DejaVuSans.ttf* ]] || failed "the windows do not use DejaVu Sans (they use: $fonts)"
if [ -n "${TALIRON_CLEAN_ROOT_PICTURE:-}" ] && command -v xwd > /dev/null; then
  xwd -root -silent > "$TALIRON_CLEAN_ROOT_PICTURE"
fi
kill "$gui_pid" 2> /dev/null || true
wait "$gui_pid" 2> /dev/null || true
gui_pid=
stop_xvfb

recommends=$(in_root dpkg-query -W -f='${Recommends}' taliron | sed 's/([^)]*)//g; s/,/ /g')
step "man taliron (with the package's Recommends: $recommends)"
# shellcheck disable=SC2086 # one word per package
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $recommends \
  > "$tmp/apt.log" 2>&1 || { tail -n 30 "$tmp/apt.log" >&2; failed "the Recommends do not install"; }
in_root man -P cat taliron > "$tmp/man.txt" 2> /dev/null || failed "man taliron"
grep -q 'taliron' "$tmp/man.txt" || failed "man taliron shows no page"

echo "package-check: $(basename "$deb") installs into a clean $suite root and runs there" \
     "(CLI, init-db, login dialog with ${fonts% }, manual page)"
