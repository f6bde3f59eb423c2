#!/bin/sh
# Runs the road through the real window (tests/road/road.py) for CTest.
#   run-road.sh BUILD_DIR SOURCE_DIR [SCREENSHOT_DIR]
# Exit 77 (skipped) only when no X server can be started here; every other missing piece is
# a failure, since scripts/install-deps.sh installs it.
set -u
build="$1"; source="$2"; shots="${3:-$build/road-screenshots}"
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "SKIP: no X server can be started here (Xvfb is not installed; scripts/install-deps.sh installs it)"
  exit 77
fi
for tool in openbox xdotool dbus-daemon dbus-send import; do
  command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is missing (run scripts/install-deps.sh)"; exit 1; }
done
# Debian's python3 with its packages (pyatspi, Xlib), not one that a user's PATH may put first.
py=/usr/bin/python3
"$py" -c 'import pyatspi, Xlib' 2>/dev/null || {
  echo "FAIL: python3-pyatspi and python3-xlib are missing (run scripts/install-deps.sh)"; exit 1; }
rm -rf "$shots"
exec "$py" "$source/tests/road/road.py" --bin "$build" --source "$source" --shots "$shots"
