#!/usr/bin/env bash
# Installs the build into a throw-away prefix and checks the tree as a user's
# system would see it: the programs, the files the menu entry, the AppStream
# metadata and the manual pages name, the seed an installed taliron-cli makes
# a database from; then, where dpkg-deb exists, builds the .deb, checks its
# file list, runs the programs unpacked from it, and checks that its Depends
# bring onto a clean system every library the programs need and every file
# (plugin, font, translation) the window program loads up to its login
# dialog. clean-root.sh (make package-check) installs it into a real one.
# Usage: check-install.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
build=$(cd "$1" && pwd)
tmp=$(mktemp -d)
gui_pid=
trap '[ -n "$gui_pid" ] && kill "$gui_pid" 2> /dev/null; stop_xvfb; rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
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

# Every library each program of the unpacked package ROOT needs, and every
# file the window program maps up to its login dialog, belongs to a package
# that installing DEB brings onto a clean system.
check_depends() {
  local deb=$1 root=$2 clean program
  clean=$(packages_on_clean_system "$deb")
  if ! grep -qx libc6 <<< "$clean"; then
    echo "apt cannot resolve the package's Depends here: its dependencies were not checked"
    return
  fi
  # "WHO FILE" lines: what each program needs (ldd resolves NEEDED, and
  # theirs), then what the window program loads.
  : > "$tmp/needed"
  for program in "$root"/usr/bin/*; do
    if ldd "$program" | grep -q 'not found'; then
      fail "$(basename "$program") needs libraries this system lacks: $(ldd "$program" | grep 'not found' | tr -s '\n\t' '  ')"
    fi
    ldd "$program" | awk -v who="$(basename "$program")" '$2 == "=>" && $3 ~ /^\// { print who, $3 }' >> "$tmp/needed"
  done
  gui_files "$root" >> "$tmp/needed"

  local who file owner
  local -A package
  while read -r owner file; do
    package[$file]=$owner
  done < <(cut -d' ' -f2 "$tmp/needed" | sort -u | owners_of)
  local before=$failures
  while read -r who file; do
    owner=${package[$file]:--}
    if [ "$owner" = - ]; then
      # Caches the system writes itself (fonts, locales) belong to no
      # package; a library or a plugin must.
      [[ $file == *.so || $file == *.so.* ]] && fail "$who needs $file, which no Debian package holds"
    elif ! grep -qx "$owner" <<< "$clean"; then
      fail "$who needs $file ($owner), which the package's Depends do not bring"
    fi
  done < "$tmp/needed"
  if [ "$failures" = "$before" ]; then
    echo "$(cut -d' ' -f2 "$tmp/needed" | sort -u | wc -l) files the programs need come from packages the Depends bring"
  fi
}

# Runs the window program of ROOT on an X display of its own until its login
# dialog shows and prints "taliron FILE" for every file it has mapped then
# (libraries, plugins, fonts, translations), the package's own files left out.
gui_files() {
  local root=$1 tool
  for tool in Xvfb xwininfo xprop; do
    if ! command -v $tool > /dev/null; then
      echo "$tool is missing: the files the window program loads were not checked" >&2
      return
    fi
  done
  start_xvfb || { fail "Xvfb did not start"; return; }
  mkdir -p "$tmp/gui-home"
  HOME=$tmp/gui-home XDG_DATA_HOME='' XDG_CONFIG_HOME='' QT_QPA_PLATFORM=xcb \
    "$root/usr/bin/taliron" > "$tmp/gui.log" 2>&1 &
  gui_pid=$!
  local window
  if window=$(wait_for_login_window 60); then
    [ "$(window_pid "$window")" = "$gui_pid" ] || fail "the login window is not the program's own"
    awk -v root="$root/" '$6 ~ /^\// && index($6, root) != 1 { print "taliron", $6 }' "/proc/$gui_pid/maps" |
      sort -u | tee "$tmp/gui-files"
    grep -q '/platforms/libqxcb.so$' "$tmp/gui-files" || fail "the window program did not load the X11 platform plugin"
  else
    cat "$tmp/gui.log" >&2
    fail "the window program did not show its login dialog"
  fi
  kill "$gui_pid" 2> /dev/null || true
  wait "$gui_pid" 2> /dev/null || true
  gui_pid=
  stop_xvfb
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
    # Computed from the programs, and the run-time part named.
    for package in libqt6widgets6 libpq5 libcurl4 qt6-qpa-plugins libqt6sql6-sqlite fonts-dejavu-core fonts-liberation; do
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
    check_depends "$deb" "$tmp/root"
    echo "checked the package $(basename "$deb"): $(dpkg-deb -c "$deb" | wc -l) entries"
  fi
else
  echo "dpkg-deb or cpack missing: the package was not checked"
fi
[ "$failures" = 0 ]
