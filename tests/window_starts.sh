#!/usr/bin/env bash
# Starts the window, lets it run a few seconds, and checks that it was still
# running and that its embedded browser did not refuse to start.
set -u
program=$1
unset QTWEBENGINE_DISABLE_SANDBOX
folder=$(mktemp -d)
export XDG_DATA_HOME="$folder/data"  # options and backups, never the real ones
trap 'rm -rf "$folder"' EXIT
cd "$folder"
"$program" >"$folder/out.log" 2>&1 &
pid=$!
sleep 5
if ! kill -0 "$pid" 2>/dev/null; then
  echo "the window ended by itself:"; cat "$folder/out.log"
  echo "0 passed, 1 failed"; exit 1
fi
kill "$pid"; wait "$pid" 2>/dev/null
if grep -qi "without --no-sandbox\|sandbox.*not supported" "$folder/out.log"; then
  echo "the embedded browser refused to start:"; cat "$folder/out.log"
  echo "0 passed, 1 failed"; exit 1
fi
echo "the window ran"
