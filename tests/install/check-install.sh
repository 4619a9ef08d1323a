#!/usr/bin/env bash
# Installs the build into a throw-away prefix and checks the tree as a user's
# system would see it: the programs, the files the menu entry, the AppStream
# metadata and the manual pages name, the seed an installed taliron-cli makes
# a database from; then, where dpkg-deb exists, builds the .deb and checks its
# file list and dependencies, and runs a program unpacked from it.
# Usage: check-install.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
fail() { echo "FAIL: $*" >&2; status=1; }
need() { [ -e "$1" ] || fail "missing ${1#"$tmp"}"; }

# The installed programs must find everything from their prefix alone.
unset TALIRON_HOME TALIRON_SEED_DIR TALIRON_GUIDE_DIR
export QT_QPA_PLATFORM=offscreen

# Checks an installed tree under ROOT whose prefix is ROOT/usr.
check_tree() {
  local root=$1 prefix=$1/usr
  local p
  for p in taliron taliron-cli taliron-banksim fishc; do
    [ -x "$prefix/bin/$p" ] || fail "no program $p"
    need "$prefix/share/man/man1/$p.1"
  done
  local desktop=$prefix/share/applications/ru.taliron.Workstation.desktop
  need "$desktop"
  if [ -f "$desktop" ]; then
    local exec icon
    exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
    [ -x "$prefix/bin/$exec" ] || fail "the menu entry runs $exec, which is not installed"
    icon=$(sed -n 's/^Icon=//p' "$desktop")
    need "$prefix/share/icons/hicolor/scalable/apps/$icon.svg"
  fi
  local metainfo=$prefix/share/metainfo/ru.taliron.Workstation.metainfo.xml
  need "$metainfo"
  if [ -f "$metainfo" ]; then
    local id binary
    id=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
    need "$prefix/share/applications/$id"
    for binary in $(sed -n 's:.*<binary>\(.*\)</binary>.*:\1:p' "$metainfo"); do
      [ -x "$prefix/bin/$binary" ] || fail "the metadata names $binary, which is not installed"
    done
    if command -v appstreamcli > /dev/null; then
      appstreamcli validate --no-net "$metainfo" > /dev/null || fail "appstreamcli refuses the metadata"
    fi
  fi
  # Every page another manual page refers to, and every installed file it names.
  local page ref path
  for page in "$prefix"/share/man/man1/*.1; do
    for ref in $(grep -o '^\.BR [a-z\\-]* (1)' "$page" | sed 's/^\.BR \([^ ]*\) .*/\1/; s/\\//g'); do
      need "$prefix/share/man/man1/$ref.1"
    done
    for path in $(grep -o '/usr/share/taliron/[a-z]*' "$page" | sort -u); do
      need "$root$path"
    done
  done
  # Every command taliron-cli lists is in its manual page.
  local command
  for command in $("$prefix/bin/taliron-cli" --help 2>&1 | sed -n 's/^  taliron-cli \([a-z0-9-]*\).*/\1/p'); do
    grep -q -- "$(echo "$command" | sed 's/-/\\\\-/g')" "$prefix/share/man/man1/taliron-cli.1" ||
      fail "taliron-cli $command is missing from its manual page"
  done
  need "$prefix/share/taliron/guide/README.md"
  need "$prefix/share/taliron/guide/payment-order.md"
  need "$prefix/share/taliron/seed/20-f101.sql"
  need "$prefix/share/taliron/seed/10-currency.sql"
  need "$prefix/share/taliron/seed/forms/101.fsh"
  need "$prefix/share/taliron/seed/templates"
  need "$prefix/share/taliron/seed/demo"
  [ -e "$prefix/share/taliron/seed/forms/101.json" ] && fail "form sources were installed"

  # A database made by the installed program from its own seed, in the
  # user's data folder.
  local data=$root/home/data
  mkdir -p "$data/taliron"
  printf 'secret\n' > "$root/password"
  XDG_DATA_HOME=$data "$prefix/bin/taliron-cli" init-db "$data/taliron/taliron.db" \
    --admin Admin --password-file "$root/password" > /dev/null || fail "init-db failed in $root"
  local forms currencies
  forms=$("$prefix/bin/taliron-cli" sql --db "$data/taliron/taliron.db" "SELECT COUNT(*) FROM Fishes" | tail -n 1)
  currencies=$("$prefix/bin/taliron-cli" sql --db "$data/taliron/taliron.db" "SELECT COUNT(*) FROM Currency" | tail -n 1)
  [ "${forms:-0}" -gt 0 ] 2>/dev/null || fail "the new database holds no printed forms ($forms)"
  [ "${currencies:-0}" -gt 0 ] 2>/dev/null || fail "the new database holds no currencies ($currencies)"
}

mkdir -p "$tmp/tree"
cmake --install "$build" --prefix "$tmp/tree/usr" > /dev/null
check_tree "$tmp/tree"

if command -v dpkg-deb > /dev/null && command -v cpack > /dev/null; then
  (cd "$build" && cpack -G DEB -B "$tmp/package" > "$tmp/cpack.log" 2>&1) ||
    { cat "$tmp/cpack.log" >&2; fail "cpack failed"; }
  deb=$(ls "$tmp"/package/*.deb 2>/dev/null | head -n 1)
  if [ -z "$deb" ]; then
    fail "no .deb was built"
  else
    depends=$(dpkg-deb -f "$deb" Depends)
    for package in libqt6widgets6 libqt6sql6-sqlite libsqlite3-0 libquazip1-qt6-1 libcrypto++8 libssl3 fonts-liberation; do
      [[ $depends == *"$package"* ]] || fail "the package does not depend on $package"
    done
    listing=$(dpkg-deb -c "$deb")
    for file in ./usr/bin/taliron ./usr/bin/taliron-cli ./usr/share/applications/ru.taliron.Workstation.desktop \
                ./usr/share/man/man1/taliron-cli.1 ./usr/share/taliron/seed/forms/101.fsh; do
      [[ $listing == *" $file"* ]] || fail "the package lacks $file"
    done
    mkdir -p "$tmp/root"
    dpkg-deb -x "$deb" "$tmp/root"
    check_tree "$tmp/root"
    echo "checked the package $(basename "$deb"): $(dpkg-deb -c "$deb" | wc -l) entries"
  fi
else
  echo "dpkg-deb or cpack missing: the package was not checked"
fi
exit $status
