#!/usr/bin/env bash
# The demo to play by hand: the sample app packed as for `make demo` (1.0.0 in
# the package, 1.0.1 on the local devserver), started in a desktop window, so
# the launch panel shows the update and then the game takes the mouse, the keys
# and plays its sound. It runs until the window is closed. Each start lays the
# fixture out afresh, so each one shows the update again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"
work="$build/play"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "play: no desktop to open a window on (DISPLAY is not set); 'make demo' runs the same headless" >&2
  exit 1
fi
rm -rf "$work"
mkdir -p "$work/server"

"$build/bin/devserver" --root "$work/server" --port-file "$work/port" >"$work/devserver.log" 2>&1 &
server=$!
"$build/bin/gameserver" --port-file "$work/game-port" >"$work/gameserver.log" 2>&1 &
lobby=$!
trap 'kill $server $lobby 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -s "$work/port" ] && [ -s "$work/game-port" ] && break; sleep 0.05; done
port=$(cat "$work/port")
echo "== devserver on http://127.0.0.1:$port, the game's lobby on 127.0.0.1:$(cat "$work/game-port")"
echo "== packing the sample resources: 1.0.0 into the app package, 1.0.1 onto the server"
STAY=1 bash "$root/scripts/demo-fixture.sh" "$build" "$work" "$port" "$port" "127.0.0.1:$(cat "$work/game-port")" | sed 's/^/   /'
echo "== the player in a window: the update, then the game (close the window to end)"
"$build/bin/player" --package "$work/package" --data "$work/data/persistent" --cache "$work/data/cache" --window "$@"
echo "== log: $work/data/persistent/player.log"
