#!/usr/bin/env bash
# Runs a test program with the real services it needs, started privately for it:
#   with-services.sh [x11] [tray] [dbus] [keyring] [atspi] [pulse] -- PROGRAM [ARGS...]
# x11      Xvfb with openbox (a window manager, so _NET_ACTIVE_WINDOW exists); DISPLAY is set
# layout:L x11 with the keyboard layout L (for example layout:de) in place of the US one
#          (implies x11). Xvfb keeps the keymap it starts with (setxkbmap changes nothing there),
#          so it gets keyboard data of its own whose "us" layout is L.
# screen:WxH  x11 on a screen of W × H pixels (for example screen:1024x600) in place of 1280 × 800
#          (implies x11)
# tray     trayer, an XEmbed system tray, on that display (implies x11)
# tray-bottom  the same tray as a panel along the bottom edge that reserves its strip of the
#          screen (the work area ends above it) (implies tray)
# dbus     a private session bus
# keyring  gnome-keyring's Secret Service on that bus, unlocked (implies dbus)
# atspi    the AT-SPI accessibility bus beside that session bus, and QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1,
#          so Qt programs show their widgets to AT-SPI clients (implies x11 and dbus)
# pulse    PulseAudio with a null sink "out" and a virtual microphone "mic" (the default source),
#          fed through the FIFO named in TOVRIN_TEST_MIC_FIFO (16 kHz mono s16le). The pipe source
#          takes whatever the FIFO holds at once, so the writer must keep live pace itself (10 ms
#          pieces on the clock, dropping what nobody reads): tests/support/VirtualMicrophone (C++)
#          and tests/support/live_input.py do. A burst would make a key held "while speaking" a tap.
# Every test gets its own HOME and XDG folders under a temporary folder, removed afterwards,
# and nothing of the session it was started from: no display, bus or sound server but the
# private ones asked for (D-Bus calls without "dbus" fail at once; no sound server is ever
# started on demand). With no services named it gives a test just that.
# A missing service skips the test (exit 77), except under CI=true, where it fails.
# A test still running after TOVRIN_TEST_TIME_LIMIT seconds (default 240, below CTest's 300)
# fails with the stacks of its threads; one test function may take 150 s of that.
set -u

needs=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do needs+=("$1"); shift; done
[ "${1:-}" = "--" ] && shift
[ $# -gt 0 ] || { echo "with-services: no program given" >&2; exit 2; }

has() { local n; for n in "${needs[@]}"; do [ "$n" = "$1" ] && return 0; done; return 1; }
tray_edge=(--edge top)
if has tray-bottom; then needs+=(tray); tray_edge=(--edge bottom --SetPartialStrut true --SetDockType true); fi
layout=""
screen=1280x800
for n in "${needs[@]}"; do
  case "$n" in
    layout:*) layout=${n#layout:}; needs+=(x11) ;;
    screen:*) screen=${n#screen:}; needs+=(x11) ;;
  esac
done
if has tray || has atspi; then needs+=(x11); fi
if has atspi; then needs+=(dbus); fi
missing() {
  echo "with-services: $1 is not available" >&2
  if [ "${CI:-}" = "true" ]; then exit 1; fi
  exit 77
}

# Runs the test program; past the time limit, prints its threads' stacks and ends it.
test_pid=""
run_test() {
  local limit=${TOVRIN_TEST_TIME_LIMIT:-240}
  "$@" &
  test_pid=$!
  (
    # read -t waits without a child process that could outlive us.
    read -r -t "$limit" <> <(:) || true
    kill -0 "$test_pid" 2>/dev/null || exit 0
    echo "with-services: $1 still running after $limit s: stopped as hung. Its threads:" >&2
    if command -v gdb >/dev/null; then
      timeout 60 gdb -p "$test_pid" -batch -nx -ex "thread apply all bt" </dev/null 2>&1 | grep -E '^(Thread|#)' >&2
    fi
    kill -KILL "$test_pid" 2>/dev/null
  ) &
  local watchdog=$!
  wait "$test_pid"
  local status=$?
  kill "$watchdog" 2>/dev/null
  wait "$watchdog" 2>/dev/null
  return "$status"
}
export QTEST_FUNCTION_TIMEOUT=${QTEST_FUNCTION_TIMEOUT:-150000}

# Inside the private bus (second stage): keyring, then the rest.
if [ "${TOVRIN_WS_STAGE:-}" = "bus" ]; then
  unset TOVRIN_WS_STAGE
  trap '[ -n "$test_pid" ] && kill "$test_pid" 2>/dev/null; exit 130' INT TERM
  if has keyring; then
    command -v gnome-keyring-daemon >/dev/null || missing gnome-keyring-daemon
    out=$(echo -n tovrin-test | env -u DISPLAY gnome-keyring-daemon --unlock --components=secrets 2>/dev/null) \
      || missing "gnome-keyring (start failed)"
    while IFS= read -r line; do [ -n "$line" ] && export "${line?}"; done <<<"$out"
    for _ in $(seq 50); do
      dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
        string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true' && break
      sleep 0.1
    done
  fi
  if has atspi; then
    launcher=/usr/libexec/at-spi-bus-launcher
    [ -x "$launcher" ] || missing "at-spi-bus-launcher (at-spi2-core)"
    "$launcher" --launch-immediately >"$TOVRIN_TEST_TMP/atspi.log" 2>&1 &
    atspi_pid=$!
    for _ in $(seq 100); do
      dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
        string:org.a11y.Bus 2>/dev/null | grep -q 'boolean true' && break
      sleep 0.05
    done
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1 \
      || { cat "$TOVRIN_TEST_TMP/atspi.log" >&2; kill "$atspi_pid" 2>/dev/null; missing "the AT-SPI bus (start failed)"; }
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
    trap 'kill "$atspi_pid" 2>/dev/null; wait "$atspi_pid" 2>/dev/null' EXIT
  fi
  run_test "$@"
  exit $?
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tovrin-test.XXXXXX")
pids=()
cleanup() {
  local p
  [ -n "$test_pid" ] && kill "$test_pid" 2>/dev/null
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

export HOME=$tmp/home XDG_RUNTIME_DIR=$tmp/run XDG_CONFIG_HOME=$tmp/home/.config \
       XDG_DATA_HOME=$tmp/home/.local/share XDG_STATE_HOME=$tmp/home/.local/state
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
export TOVRIN_TEST_TMP=$tmp
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY SESSION_MANAGER AT_SPI_BUS_ADDRESS XDG_SESSION_TYPE XDG_SESSION_ID \
      XDG_SEAT XDG_VTNR PULSE_SERVER PULSE_RUNTIME_PATH PULSE_STATE_PATH PULSE_COOKIE
export DBUS_SESSION_BUS_ADDRESS="unix:path=$tmp/no-bus"
printf 'autospawn = no\n' >"$tmp/pulse-client.conf"
export PULSE_CLIENTCONFIG=$tmp/pulse-client.conf

if has x11; then
  command -v Xvfb >/dev/null || missing Xvfb
  command -v openbox >/dev/null || missing openbox
  xkb=()
  if [ -n "$layout" ]; then
    [ -f "/usr/share/X11/xkb/symbols/$layout" ] || missing "the keyboard layout $layout"
    cp -r /usr/share/X11/xkb "$tmp/xkb" && cp "/usr/share/X11/xkb/symbols/$layout" "$tmp/xkb/symbols/us"
    xkb=(-xkbdir "$tmp/xkb")
  fi
  exec 3<> <(:)
  Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset "${xkb[@]}" >"$tmp/xvfb.log" 2>&1 &
  pids+=($!)
  display=""
  read -r -t 10 display <&3 || true
  exec 3>&-
  [ -n "$display" ] || { cat "$tmp/xvfb.log" >&2; missing "Xvfb (no display)"; }
  export DISPLAY=":$display"
  openbox --sm-disable >"$tmp/openbox.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
  done
  if has tray; then
    command -v trayer >/dev/null || missing trayer
    trayer "${tray_edge[@]}" --align right --widthtype request --height 24 >"$tmp/trayer.log" 2>&1 &
    pids+=($!)
    # Ready once it owns the tray selection of the screen.
    tray_owned() {
      /usr/bin/python3 - <<'PY'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultScreen.argtypes = [ctypes.c_void_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XGetSelectionOwner.restype = ctypes.c_ulong
x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
d = x.XOpenDisplay(None)
sys.exit(0 if d and x.XGetSelectionOwner(d, x.XInternAtom(d, b"_NET_SYSTEM_TRAY_S%d" % x.XDefaultScreen(d), 0)) else 1)
PY
    }
    for _ in $(seq 100); do tray_owned && break; sleep 0.05; done
    tray_owned || { cat "$tmp/trayer.log" >&2; missing "trayer (no tray)"; }
  fi
  export QT_QPA_PLATFORM=xcb
else
  export QT_QPA_PLATFORM=offscreen
fi

if has pulse; then
  command -v pulseaudio >/dev/null || missing pulseaudio
  export TOVRIN_TEST_MIC_FIFO=$tmp/mic.fifo
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit \
    --load=module-native-protocol-unix \
    --load="module-null-sink sink_name=out" \
    --load="module-pipe-source source_name=mic file=$TOVRIN_TEST_MIC_FIFO format=s16le rate=16000 channels=1" \
    >"$tmp/pulse.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
  pactl info >/dev/null 2>&1 || { cat "$tmp/pulse.log" >&2; missing "PulseAudio (start failed)"; }
  pactl set-default-source mic
  pactl set-default-sink out
fi

if has dbus || has keyring; then
  command -v dbus-run-session >/dev/null || missing dbus-run-session
  TOVRIN_WS_STAGE=bus dbus-run-session -- "$0" "${needs[@]}" -- "$@"
  exit $?
fi
run_test "$@"
