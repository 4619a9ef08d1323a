# Functions the package checks share (sourced by check-install.sh and
# clean-root.sh): the packages a .deb brings onto a clean Debian system, the
# package a file belongs to, an X display of our own and the login window.

# The packages on a clean system after `apt-get install --no-install-recommends
# DEB`: apt resolves the Depends as if nothing were installed (the alternative
# apt itself would take), plus the essential packages every Debian root has.
packages_on_clean_system() {
  local deb=$1
  {
    apt-get -s -o Dir::State::status=/dev/null install --no-install-recommends "$deb" 2>/dev/null |
      sed -n 's/^Inst \([^ ]*\) .*/\1/p'
    dpkg-query -W -f='${Package} ${Essential}\n' | awk '$2 == "yes" { print $1 }'
    echo apt
  } | sed 's/:.*//' | sort -u
}

# For every file path read from stdin (one a line), prints "PACKAGE PATH",
# PACKAGE being "-" when no package holds the file. A merged-/usr system
# lists a file under /lib or /usr/lib, so every spelling is asked; dpkg is
# asked once for all of them (it reads its whole file list per question).
owners_of() {
  local -A owner
  local -a paths candidates
  local path real line
  mapfile -t paths
  for path in "${paths[@]}"; do
    real=$(readlink -f "$path" 2> /dev/null || echo "$path")
    candidates+=("$path" "$real" "${real#/usr}" "/usr$real")
  done
  [ ${#candidates[@]} -gt 0 ] || return 0
  while IFS= read -r line; do
    [[ $line == diversion* || $line != *": /"* ]] && continue
    owner[${line#*: }]=$(sed 's/[:,].*//' <<< "${line%%: /*}")
  done < <(dpkg-query -S "${candidates[@]}" 2> /dev/null || true)
  for path in "${paths[@]}"; do
    real=$(readlink -f "$path" 2> /dev/null || echo "$path")
    local found=-
    for line in "$path" "$real" "${real#/usr}" "/usr$real"; do
      if [ -n "${owner[$line]:-}" ]; then
        found=${owner[$line]}
        break
      fi
    done
    echo "$found $path"
  done
}

# Starts an X server of our own (1366x768, no TCP) and sets DISPLAY and
# XVFB_PID; false when Xvfb does not start.
start_xvfb() {
  local fifo
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp 3> "$fifo" 2> /dev/null &
  XVFB_PID=$!
  local number
  read -r -t 20 number < "$fifo" || number=
  rm -f "$fifo"
  [ -n "$number" ] || return 1
  export DISPLAY=:$number
}

stop_xvfb() {
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2> /dev/null && wait "$XVFB_PID" 2> /dev/null
  XVFB_PID=
}

# Waits up to SECONDS for the login dialog (titled "Вход в программу (сборка <version>)") on
# DISPLAY and prints its window id; false when it does not come.
wait_for_login_window() {
  local seconds=$1 i window
  for ((i = 0; i < seconds * 4; i++)); do
    window=$(xwininfo -root -tree 2> /dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) "Вход в программу (сборка [0-9.]*)".*/\1/p' | head -n 1)
    if [ -n "$window" ]; then
      echo "$window"
      return 0
    fi
    sleep 0.25
  done
  return 1
}

# The process that owns an X window (as the program itself declares it).
window_pid() {
  xprop -id "$1" _NET_WM_PID 2> /dev/null | sed -n 's/.* = \([0-9]*\)$/\1/p'
}
