#!/usr/bin/env bash
# Takes a picture of every window with sample data under a virtual X display, into
# build/screenshots/ (or the folder given). Extra arguments pick windows by name.
#   bash scripts/screenshots.sh [folder] [name...]
# With --varianten the main window with an order, the settings dialog and the help window
# (or the windows named) are taken three times, into <folder>/1x, <folder>/2x (the desktop
# scaled by two, QT_SCALE_FACTOR=2) and <folder>/donker (a dark theme):
#   bash scripts/screenshots.sh --varianten [folder] [name...]
# Windows are listed in tests/gui/Screenshots.cpp; one table entry adds one.
set -euo pipefail
cd "$(dirname "$0")/.."
variants=false
if [ "${1:-}" = --varianten ]; then variants=true; shift; fi
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target kiekjes_screenshots
out="${1:-build/screenshots}"
shift || true

# take <folder> <screen> <scale> [program arguments...]
# The windows appear under a real window manager (openbox, as in the road test), so the
# pictures show the title bars and the placement a user sees.
take() {
  local folder=$1 screen=$2 scale=$3
  shift 3
  mkdir -p "$folder"
  QT_SCALE_FACTOR=$scale xvfb-run -a -s "-screen 0 ${screen}x24" sh -c '
    openbox --sm-disable & wm=$!
    i=0
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
      i=$((i + 1)); [ $i -le 100 ] || { echo "openbox did not start" >&2; kill $wm; exit 1; }
      sleep 0.1
    done
    QT_QPA_PLATFORM=xcb "$@"; rc=$?
    kill $wm; wait $wm 2>/dev/null
    exit $rc' screenshots build/release/tests/gui/kiekjes_screenshots "$@"
}

if $variants; then
  [ $# -gt 0 ] || set -- hoofdvenster-order instellingen help
  take "$out/1x" 1280x1024 1 "$out/1x" "$@"
  take "$out/2x" 2560x2048 2 "$out/2x" "$@"
  take "$out/donker" 1280x1024 1 --donker "$out/donker" "$@"
else
  take "$out" 1280x1024 1 "$out" "$@"
fi
