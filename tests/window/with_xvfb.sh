#!/bin/sh
# Runs the command given on a display of its own: an Xvfb server (XVFB_SCREEN, default
# 1280x1024x24) on the first free display number, which the server picks itself (-displayfd),
# stopped afterwards. The command finds the server's process in XVFB_PID.
set -u
fifo_dir=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$fifo_dir"' EXIT
mkfifo "$fifo_dir/display"
Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1280x1024x24}" -nolisten tcp -noreset \
    3>"$fifo_dir/display" 2>"$fifo_dir/log" &
xvfb=$!
XVFB_PID=$xvfb
export XVFB_PID
read -r number <"$fifo_dir/display" || { echo "with_xvfb: Xvfb did not start:" >&2; cat "$fifo_dir/log" >&2; exit 1; }
DISPLAY=:$number
export DISPLAY
"$@"
