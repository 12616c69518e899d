#!/usr/bin/env bash
# Frame time of the windowed player at 1080 x 1920 (scale 1) on the Levels
# list while it scrolls: the sample game packed as for the demo (staying up),
# the list opened and dragged up and down by scripted input for 600 frames,
# on an X server of its own (Xvfb). Prints p50, p99 and max of the main
# thread's time per frame over the scrolling frames (the draw and the
# window's upload included), with the machine's load before and after.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"
work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
Xvfb -displayfd 3 -screen 0 1280x2048x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -1 "$work/display")"
STAY=1 bash "$root/scripts/demo-fixture.sh" "$build" "$work" 1 1 >/dev/null

first=100 # the first drag's frame
{
  echo "at 60 click Scene(Clone)/UICanvas/UIPanelMain/BtnLevels"
  for i in $(seq 0 9); do
    echo "at $((first + i * 60)) drag 540,1500 540,600 28"
    echo "at $((first + i * 60 + 30)) drag 540,600 540,1500 28"
  done
} >"$work/scroll.input"
last=$((first + 600))

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bin/player" --package "$work/package" --data "$work/data" --cache "$work/cache" --offline --window --scale 1 \
  --screen 1080x1920 --input "$work/scroll.input" --frames $((last + 20)) --frame-stats "$work/frames.csv" >"$work/player.out" 2>&1
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
grep -h "UIPanelLevels: closed\|UIPanelLevels: [0-9]" "$work/data/player.log" | sed -E 's/^[^ ]+ \[Log\] /   /' || true
awk -F, -v a="$first" -v b="$last" 'NR > 1 && $1 >= a && $1 < b { print $2 }' "$work/frames.csv" | sort -n |
  awk '{ v[NR] = $1 } END {
    p50 = v[int(NR * 0.50 + 0.999999)]; p99 = v[int(NR * 0.99 + 0.999999)];
    printf "window 1080x1920, Levels list scrolling: %d frames, main thread p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", NR, p50, p99, v[NR] }'
