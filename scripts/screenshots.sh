#!/usr/bin/env bash
# Takes a picture of every window with sample data under a virtual X display, into
# build/screenshots/ (or the folder given). Extra arguments pick windows by name.
#   bash scripts/screenshots.sh [folder] [name...]
# Windows are listed in tests/gui/Screenshots.cpp; one table entry adds one.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target kiekjes_screenshots
out="${1:-build/screenshots}"
shift || true
mkdir -p "$out"
# The windows appear under a real window manager (openbox, as in the road test), so the
# pictures show the title bars and the placement a user sees.
xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
  openbox --sm-disable & wm=$!
  i=0
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    i=$((i + 1)); [ $i -le 100 ] || { echo "openbox did not start" >&2; kill $wm; exit 1; }
    sleep 0.1
  done
  QT_QPA_PLATFORM=xcb "$@"; rc=$?
  kill $wm; wait $wm 2>/dev/null
  exit $rc' screenshots build/release/tests/gui/kiekjes_screenshots "$out" "$@"
