# Shared by scripts/test and scripts/run: a private headless X server and a fresh Wine prefix.
# Only what these functions start is ever stopped.

export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree=;mshtml="

world_xvfb_pid=""
world_prefix=""

# Starts Xvfb and exports DISPLAY. Xvfb picks the display number itself (-displayfd) and writes it
# once it accepts connections, so two worlds started at the same moment never share a display.
world_start_xvfb() {
  local named i n=""
  named=$(mktemp "${TMPDIR:-/tmp}/tarnwick-xvfb.XXXXXX") || return 1
  Xvfb -displayfd 3 -screen 0 "${1:-1024x768x24}" -nolisten tcp 3>"$named" >/dev/null 2>&1 &
  world_xvfb_pid=$!
  for i in $(seq 1 300); do
    n=$(cat "$named")
    case "$n" in *[0-9]) [ "$(wc -l <"$named")" -ge 1 ] && break ;; esac
    kill -0 "$world_xvfb_pid" 2>/dev/null || { rm -f "$named"; echo "Xvfb did not start" >&2; return 1; }
    sleep 0.1
  done
  rm -f "$named"
  case "$n" in
    '' | *[!0-9]*) echo "Xvfb named no display" >&2; return 1 ;;
  esac
  export DISPLAY=":$n"
}

# A fresh prefix at $1, initialised once.
world_fresh_prefix() {
  world_prefix="$1"
  rm -rf "$world_prefix"
  mkdir -p "$(dirname "$world_prefix")"
  export WINEPREFIX="$world_prefix"
  wine wineboot -i >/dev/null 2>&1
  wineserver -w
}

# Makes every window of the prefix live in one Wine virtual desktop. Without a window manager on
# Xvfb, Wine waits about two seconds whenever a large active top-level window is hidden or
# destroyed; inside a virtual desktop it does not.
world_virtual_desktop() {
  wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d "${1:-1024x768}" /f >/dev/null 2>&1
  wineserver -w
}

world_stop() {
  if [ -n "$world_prefix" ]; then
    WINEPREFIX="$world_prefix" wineserver -k 2>/dev/null || true
  fi
  if [ -n "$world_xvfb_pid" ]; then
    kill "$world_xvfb_pid" 2>/dev/null || true
    wait "$world_xvfb_pid" 2>/dev/null || true
  fi
}
