#!/usr/bin/env bash
# Starts the real window on a virtual screen of 1600 x 1000 under a window
# manager (Xvfb and openbox) and checks what a user would see: a quiet start,
# a maximized window showing the help page, an options window that cannot be
# maximized, and a close that remembers the folder shown. Leaves the
# screenshot it looked at as window_under_wm.png in the current folder.
#   window_under_wm.sh PATH/TO/tavrel
set -u
program=$1
shot=$PWD/window_under_wm.png
scratch=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*"
  [ -s "$scratch/err.log" ] && { echo "the window's standard error:"; cat "$scratch/err.log"; }
  [ -s "$scratch/openbox.log" ] && { echo "openbox said:"; cat "$scratch/openbox.log"; }
  exit 1
}
# Waits up to $1 seconds for the command that follows to succeed.
within() {
  local deadline=$((SECONDS + $1)); shift
  until "$@" >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}
# The window's process has ended (an ended child stays a zombie until waited for).
ended() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) || return 0
  [[ $state == Z* ]]
}
unset QT_QPA_PLATFORM QT_LOGGING_RULES QTWEBENGINE_CHROMIUM_FLAGS

Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
pids+=($!)
within 30 test -s "$scratch/display" || fail "Xvfb did not start"
export DISPLAY=:$(head -n1 "$scratch/display")
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/.config
mkdir -p "$HOME/site"
openbox --sm-disable >"$scratch/openbox.log" 2>&1 &
pids+=($!)
# A loaded machine (the other tests run beside this one) may take a while.
within 30 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || fail "openbox did not start"

# A site with one picture, in a home folder of its own.
convert -size 120x80 gradient:gold-firebrick "$HOME/site/logo.gif" || fail "could not make a picture"
"$program" "$HOME/site" >"$scratch/out.log" 2>"$scratch/err.log" &
tavrel=$!
pids+=($tavrel)

window=$(timeout 30 xdotool search --sync --name '^Tavrel Tavrelguard$' | head -n1)
[ -n "$window" ] || fail "no window titled \"Tavrel Tavrelguard\""
within 10 sh -c "xprop -id $window _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_VERT \
  && xprop -id $window _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_HORZ" || fail "the window is not maximized"

# The help page's note box has a border of its own colour: once it is on
# the screen, the viewer shows the help page.
note_pixels() {
  import -window root "$shot" 2>/dev/null || return 1
  local count
  count=$(convert "$shot" -fill black +opaque "#e0b000" -fill white -opaque "#e0b000" -format "%[fx:round(mean*w*h)]" info:)
  [ "${count:-0}" -gt 200 ]
}
within 20 note_pixels || fail "the viewer does not show the help page (see $shot)"

# File > Options from the keyboard: a window with a close box that the
# window manager offers neither to resize nor to maximize.
open_options() {
  xdotool windowactivate --sync "$window" 2>/dev/null
  xdotool key alt+t
  sleep 0.3
  xdotool key Left
  sleep 0.3
  xdotool key Return
  within 5 xdotool search --name '^Tavrel Options$'
}
# A busy machine may lose a key to a menu still opening: a second try.
open_options || { xdotool key Escape Escape; open_options; } || fail "File > Options opened no window"
options=$(xdotool search --name '^Tavrel Options$' | head -n1)
actions=$(xprop -id "$options" _NET_WM_ALLOWED_ACTIONS)
case "$actions" in
  *MAXIMIZE* | *ACTION_RESIZE*) fail "the options window can be maximized or resized: $actions" ;;
esac
motif=$(xprop -id "$options" _MOTIF_WM_HINTS | sed 's/.*= //')
functions=$(echo "$motif" | cut -d, -f2)
(( (functions & 0x18) == 0 )) || fail "the options window asks for minimize or maximize buttons: $motif"
xdotool key Escape
within 5 sh -c "! xdotool search --name '^Tavrel Options$'" || fail "Escape did not close the options window"

# Closed through the window manager, it remembers the folder it showed.
xdotool windowactivate --sync "$window" 2>/dev/null
xdotool key alt+F4
within 10 ended "$tavrel" || fail "the window did not close"
grep -q "^LastFolder=$HOME/site\$" "$XDG_CONFIG_HOME/Tavrel/Tavrel.conf" || fail "the folder shown was not remembered"

# A quiet start: none of the embedded browser's start-up reports.
if grep -q "Init Parameters\|Using Multithreaded OpenGL\|Sandboxing disabled" "$scratch/err.log"; then
  fail "the start printed the browser's start-up reports"
fi
echo "maximized, help page shown, options window not maximizable, folder remembered, quiet start"
