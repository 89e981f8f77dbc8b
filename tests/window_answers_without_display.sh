#!/usr/bin/env bash
# tavrel --version and tavrel --help answer where there is no display (a
# shell over ssh, a package check) and exit 0.
set -u
program=$1
version=$2
failed=0
check() {  # name, expected status, pattern, arguments...
  local name=$1 expected=$2 pattern=$3; shift 3
  local out status
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "$@" 2>&1); status=$?
  if [ "$status" -ne "$expected" ] || ! grep -qE -- "$pattern" <<<"$out"; then
    echo "$name: exit $status (expected $expected), output:"; echo "$out"; failed=$((failed + 1))
  fi
}
check "--version" 0 "^Tavrel $version\$" --version
check "--help" 0 "--verbose" --help
check "-h with a folder" 0 "\\[folder\\]" -h /tmp
if [ "$failed" -gt 0 ]; then echo "0 passed, $failed failed"; exit 1; fi
echo "3 passed"
