#!/usr/bin/env bash
# The X desktop test and the Wayland test as a developer runs them, from a terminal inside a
# desktop session: the X server this runs on (xsession's) stands for the session's display, a
# headless weston on wayland-0 for its compositor, a bus of its own for its session bus, and
# the session's input method, language, scale and temporary folder are set as a login sets
# them. A program under test that took any of them would open its window on the wrong desktop,
# or draw at the wrong scale, and the tests would fail. After them, the temporary folder they
# were given is empty.
#   xsession -- amid_desktop.sh <tst_desktop> <tst_wayland>
set -euo pipefail
[ -n "${DISPLAY:-}" ] || { echo "FAIL: run inside xsession, whose X server is the session's display"; exit 1; }
desktop_test=$(realpath "$1")
wayland_test=$(realpath "$2")

session=$(mktemp -d "${TMPDIR:-/tmp}/krellum-session-XXXXXX")
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$session"
}
trap cleanup EXIT
mkdir -m 700 "$session/runtime"
mkdir "$session/home" "$session/tmp"

XDG_RUNTIME_DIR="$session/runtime" HOME="$session/home" weston --backend=headless-backend.so \
    --socket=wayland-0 --idle-time=0 >"$session/weston.log" 2>&1 &
pids+=($!)
# A D-Bus address writes bytes other than letters, digits and -_/. as %XX.
escaped=""
path="$session/runtime/bus"
for ((i = 0; i < ${#path}; i++)); do
    c=${path:i:1}
    case $c in
    [A-Za-z0-9_/.-]) escaped+=$c ;;
    *) escaped+=$(printf '%%%02X' "'$c") ;;
    esac
done
bus="unix:path=$escaped"
dbus-daemon --session --nofork --address="$bus" >"$session/bus.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do
    [ -S "$session/runtime/wayland-0" ] && [ -S "$session/runtime/bus" ] && break
    sleep 0.1
done
[ -S "$session/runtime/wayland-0" ] || { cat "$session/weston.log"; echo "FAIL: the session's weston did not start"; exit 1; }
[ -S "$session/runtime/bus" ] || { cat "$session/bus.log"; echo "FAIL: the session's bus did not start"; exit 1; }

export XDG_RUNTIME_DIR="$session/runtime" WAYLAND_DISPLAY=wayland-0 XDG_SESSION_TYPE=wayland \
    XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_DESKTOP=gnome DESKTOP_SESSION=gnome \
    DBUS_SESSION_BUS_ADDRESS="$bus" QT_IM_MODULE=ibus GTK_IM_MODULE=ibus XMODIFIERS=@im=ibus \
    LANG=de_DE.UTF-8 LANGUAGE=de LC_ALL=de_DE.UTF-8 QT_SCALE_FACTOR=1.5 QT_FONT_DPI=120 \
    HOME="$session/home" TMPDIR="$session/tmp"
# The tests themselves run headless, as ctest starts them.
cd "$session"
status=0
QT_QPA_PLATFORM=offscreen "$desktop_test" || status=1
QT_QPA_PLATFORM=offscreen "$wayland_test" || status=1
[ "$status" -eq 0 ] || { echo "FAIL: a test failed inside the desktop session"; exit 1; }
left=$(ls -A "$session/tmp")
[ -z "$left" ] || { echo "FAIL: the tests left in TMPDIR:"; echo "$left"; exit 1; }
echo "PASS: both tests pass inside a desktop session and leave nothing in TMPDIR"
