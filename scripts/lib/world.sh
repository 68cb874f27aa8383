# Shared by scripts/test and scripts/run: a private headless X server and a fresh Wine prefix.
# Only what these functions start is ever stopped.

export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree=;mshtml="

world_xvfb_pid=""
world_prefix=""

# Starts Xvfb on the first free display number from 90 up and exports DISPLAY.
world_start_xvfb() {
  local n=90
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 "${1:-1024x768x24}" -nolisten tcp >/dev/null 2>&1 &
  world_xvfb_pid=$!
  local i
  for i in $(seq 1 100); do
    [ -e "/tmp/.X11-unix/X$n" ] && break
    kill -0 "$world_xvfb_pid" 2>/dev/null || { echo "Xvfb :$n did not start" >&2; return 1; }
    sleep 0.1
  done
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
