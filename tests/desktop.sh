#!/usr/bin/env bash
# The program itself on a real X desktop (Xvfb with the openbox window manager), driven with
# xdotool as a player would: the title, icon and active window at start; a game started with
# the mouse; a letter typed into a hidden speed field giving one report, the game going on
# after OK; Ctrl+X and Alt+F4 ending the program at once with status 0; a window the desktop
# starts minimised meeting no tick before it is first activated; one it starts maximised
# filling the screen.
#   desktop.sh path/to/krellum
set -euo pipefail
exe=$(realpath "$1")
work=$(mktemp -d)
failures=0

cleanup() {
    local pids
    pids=$(jobs -p)
    [ -n "$pids" ] && kill $pids 2>/dev/null
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
pass() { echo "PASS: $*"; }

# Polls a command for up to $1 seconds.
within() {
    local seconds=$1
    shift
    local tries=$((seconds * 20))
    while ((tries-- > 0)); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}

Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
within 10 test -s "$work/display" || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(cat "$work/display")"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM

wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
start_wm() {
    openbox --replace --sm-disable --config-file "$1" >"$work/openbox.log" 2>&1 &
    sleep 0.3
    within 10 wm_running || { echo "openbox did not start"; cat "$work/openbox.log"; exit 1; }
}
cp /etc/xdg/openbox/rc.xml "$work/plain.xml"
start_wm "$work/plain.xml"

# The windows titled Krellum: the main window and, while one is open, the report.
krellum_windows() { xdotool search --classname '^krellum$' 2>/dev/null | sort -u || true; }
count_windows() { krellum_windows | wc -l; }
windows_are() { [ "$(count_windows)" -eq "$1" ]; }

start_krellum() {
    "$exe" >"$work/krellum.log" 2>&1 &
    pid=$!
    within 10 windows_are 1 || { echo "no window appeared"; cat "$work/krellum.log"; exit 1; }
    win=$(krellum_windows)
}

# Ends the program with the given keys and checks that it exits at once with status 0.
end_with() {
    local what=$1
    shift
    xdotool key --clearmodifiers "$@"
    if within 5 bash -c "! kill -0 $pid 2>/dev/null"; then
        local status=0
        wait "$pid" || status=$?
        [ "$status" -eq 0 ] && pass "$what ends the program with status 0" ||
            fail "$what: exit status $status"
    else
        fail "$what did not end the program"
        kill "$pid"
    fi
}

# Reads the big-endian 32-bit field at byte offset $1 of the screen dump.
field() { od -An -tu1 -v -j "$1" -N 4 "$work/screen.xwd" | awk '{ print (($1 * 256 + $2) * 256 + $3) * 256 + $4 }'; }

# Dumps the screen (xwd: blue first, 3 or 4 bytes a pixel) and reads where its rows begin.
snapshot() {
    xwd -root -silent >"$work/screen.xwd"
    bpl=$(field 48)
    bytes=$(($(field 44) / 8))
    base=$(($(field 0) + $(field 76) * 12))
}

# Prints "r g b" of the last snapshot's column x, rows y0 to y1 - 1, one row a line.
column() {
    od -An -tu1 -v -w"$bpl" -j $((base + $2 * bpl)) -N $((($3 - $2) * bpl)) "$work/screen.xwd" |
        awk -v at=$(($1 * bytes)) '{ print $(at + 3), $(at + 2), $(at + 1) }'
}

# The first row of the column not in the play field's colour (or, with "=", in it), or none.
first_row() {
    awk -v want="$1" '!found && ($0 == "52 126 188") == (want == "=") { print NR - 1; found = 1 }
                      END { if (!found) print "none" }'
}

client_origin() {
    # The client area begins at the first row of the window's colour below the menu bar.
    local x y row
    x=$(xwininfo -id "$win" | sed -n 's/.*Absolute upper-left X: *//p')
    y=$(xwininfo -id "$win" | sed -n 's/.*Absolute upper-left Y: *//p')
    snapshot
    row=$(column $((x + 1)) "$y" $((y + 60)) | first_row =)
    [ "$row" != none ] || return 1
    cx=$x
    cy=$((y + row))
}

# The asteroid's top edge in client pixels: the first row in the middle of its lane that is
# not the play field's colour, or "none".
asteroid_top() {
    snapshot
    column $((cx + 132)) "$cy" $((cy + 399)) | first_row "!="
}

# --- A game, a letter in a hidden field, OK, and the game going on --------------------------
start_krellum
[ "$(xdotool getwindowname "$win")" = "Krellum" ] && pass "the caption reads Krellum" || fail "caption"
xprop -id "$win" _NET_WM_ICON | grep -q 'Icon (32 x 32)' && pass "the window carries the 32x32 globe icon" ||
    fail "no 32x32 icon"
within 5 bash -c "[ \"\$(xdotool getactivewindow)\" = $win ]" && pass "the window is active at start" ||
    fail "window not active"
xprop -id "$win" _NET_WM_ALLOWED_ACTIONS | grep -q MAXIMIZE && fail "the desktop offers to maximise" ||
    pass "the desktop offers no maximise"
client_origin || fail "client area not found"
[ "$(asteroid_top)" = none ] && pass "no asteroid before Start" || fail "an asteroid before Start"

xdotool mousemove $((cx + 40)) $((cy + 22)) click 1
sleep 0.5
first=$(asteroid_top)
sleep 0.5
second=$(asteroid_top)
[ "$first" != none ] && [ "$second" != none ] && [ "$second" -gt "$first" ] &&
    pass "after Start the asteroid falls ($first then $second)" || fail "asteroid not falling ($first, $second)"

# Start has disabled itself and the focus is on the window: Tab reaches the asteroid's speed.
xdotool key Tab a
within 3 windows_are 2 && pass "a letter in the asteroid's speed brings the report" || fail "no report"
report=$(krellum_windows | grep -vx "$win" || true)
xprop -id "$report" WM_TRANSIENT_FOR 2>/dev/null | grep -qi "$(printf '0x%x' "$win")" &&
    pass "the report belongs to the main window" || fail "report not transient for the window"
held=$(asteroid_top)
sleep 0.4
[ "$(asteroid_top)" = "$held" ] && pass "the asteroid waits while its speed is unreadable" ||
    fail "asteroid moved with an unreadable speed"

xdotool key Return
within 3 windows_are 1 && pass "OK closes the report" || fail "report still open after OK"
within 3 bash -c "[ \"\$(xdotool getactivewindow)\" = $win ]" && pass "the window is active again" ||
    fail "window not active after OK"
sleep 0.4
windows_are 1 && pass "the same fault is not reported again at every tick" || fail "report came back"

# The focus is back in the field, its text selected: a digit mends it and the game goes on.
xdotool key 8
sleep 0.3
first=$(asteroid_top)
sleep 0.5
second=$(asteroid_top)
[ "$first" != none ] && [ "$second" != none ] && [ "$first" != "$second" ] &&
    pass "after OK and a digit the asteroid falls again ($first then $second)" ||
    fail "game did not go on ($first, $second)"
windows_are 1 || fail "a report after the field was mended"
end_with "Ctrl+X" ctrl+x

# --- Alt+F4, the window manager's close -----------------------------------------------------
start_krellum
within 5 bash -c "[ \"\$(xdotool getactivewindow)\" = $win ]" || fail "window not active"
end_with "Alt+F4 (the desktop's close)" alt+F4

# --- Started minimised by the desktop --------------------------------------------------------
sed 's|</openbox_config>|<applications><application class="*"><iconic>yes</iconic></application></applications></openbox_config>|' \
    /etc/xdg/openbox/rc.xml >"$work/iconic.xml"
start_wm "$work/iconic.xml"
start_krellum
xprop -id "$win" _NET_WM_STATE | grep -q HIDDEN && pass "the desktop started the window minimised" ||
    fail "window not minimised"
# The planet's timer runs from creation; a tick handled now would meet an empty speed field.
sleep 1
windows_are 1 && pass "no tick is handled before the window is first activated" ||
    fail "a report before activation"
xdotool windowactivate --sync "$win"
within 5 bash -c "[ \"\$(xdotool getactivewindow)\" = $win ]" && pass "restored and active" ||
    fail "not activated"
sleep 0.5
windows_are 1 && pass "after activation the ticks find the counters filled" || fail "a report after activation"
end_with "Ctrl+X after a minimised start" ctrl+x

# --- Started maximised by the desktop ---------------------------------------------------------
sed 's|</openbox_config>|<applications><application class="*"><maximized>yes</maximized></application></applications></openbox_config>|' \
    /etc/xdg/openbox/rc.xml >"$work/maximised.xml"
start_wm "$work/maximised.xml"
start_krellum
within 5 bash -c "xwininfo -id $win | grep -q 'Width: 800'" && xprop -id "$win" _NET_WM_STATE | grep -q MAXIMIZED_HORZ &&
    pass "a window the desktop maximises fills the screen" || fail "not maximised: $(xwininfo -id "$win" | grep Width)"
end_with "Ctrl+X after a maximised start" ctrl+x

[ "$failures" -eq 0 ] || {
    echo "$failures check(s) failed"
    exit 1
}
